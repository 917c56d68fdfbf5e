/*
 * Builds the drawing panels of one chart and joins them to each other and to the layer. The magnet
 * button only asks for a mode; what it shows comes back through the magnet's own change signal.
 */
#include "chart/drawings/ui/drawing_controls.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/drawings/ui/toolbox/magnet_button.h"

namespace morvane::drawings {
namespace {

void wire_magnet(MagnetButton& button, Magnet& magnet, const ChartCanvas& canvas) {
    // An empty mode means off: the magnet then gets false and no mode.
    QObject::connect(
        &button, &MagnetButton::magnet_requested, &magnet,
        [&magnet](std::optional<MagnetMode> mode) { magnet.set_state(mode.has_value(), mode); });
    QObject::connect(&magnet, &Magnet::changed, &button, [&button, &magnet, &canvas] {
        button.show_state(magnet.enabled(), magnet.mode(), canvas.tuning());
    });
}

} // namespace

DrawingControls::DrawingControls(ChartCanvas& canvas, DrawingsLayer& layer, Scheduler& scheduler,
                                 QWidget& view)
    : tools_panel(canvas, view),
      styler(canvas, layer.document),
      focus_panel(canvas, layer, styler, tools_panel, scheduler),
      requests(canvas, layer.document, styler) {
    QObject::connect(&focus_panel, &FocusPanel::panel_built, &requests, &PanelRequests::listen_to);
    wire_magnet(tools_panel.magnet_button(), layer.magnet, canvas);
    // The callback keeps this object's address, so the controls must stay in place and be alive
    // whenever a new drawing asks for its style.
    layer.draft.set_style_source(
        [this](ShapeKind kind, ThemeMode) { return styler.new_drawing_style(kind); });
}

} // namespace morvane::drawings
