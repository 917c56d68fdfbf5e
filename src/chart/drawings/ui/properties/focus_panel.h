// Shows the properties panel, and for a locked drawing the lock badge, beside the selected drawing.
#pragma once

#include "chart/drawings/pointer/focus_panel_policy.h"
#include "chart/drawings/ui/properties/drawing_properties_panel.h"

#include <QLabel>
#include <QPointer>

namespace morvane {
class ChartCanvas;
}

namespace morvane::drawings {

struct DrawingsLayer;
class DrawingStyler;

// Neither widget lets a mouse event through, so the chart's gestures need not look out for them.
class FocusPanel : public QObject {
    Q_OBJECT

public:
    FocusPanel(ChartCanvas& canvas, const DrawingsLayer& layer, const DrawingStyler& styler,
               QWidget& tools_panel, Scheduler& scheduler);

    const DrawingPropertiesPanel& panel() const { return _panel; }
    // For a widget that floats over the chart and would hide the panel's controls.
    void keep_clear_of(QWidget& cover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _apply_theme();
    void _refresh();
    void _refill();
    void _place();
    void _hide();
    void _on_dragged(QPoint position);
    QRect _viewport_rect_of(const QWidget& cover) const;
    QList<QRect> _covered_rects() const;

    ChartCanvas& _canvas;
    const DrawingsLayer& _layer;
    const DrawingStyler& _styler;
    const QWidget& _tools_panel;
    QList<QPointer<QWidget>> _covers;

    DrawingPropertiesPanel _panel;
    QLabel _lock_badge;
    std::optional<ThemeMode> _theme;
    std::optional<PanelSignature> _shown; // Absent while the panel is hidden.
    PanelOffsets _offsets;
    QPoint _placement;
};

} // namespace morvane::drawings
