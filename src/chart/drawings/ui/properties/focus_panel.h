// Shows the properties panel, and for a locked drawing the lock badge, beside the selected drawing.
#pragma once

#include "chart/drawings/pointer/focus_panel_policy.h"
#include "chart/drawings/ui/properties/drawing_properties_panel.h"

#include <QLabel>
#include <QPointer>

#include <memory>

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

    // For a widget that floats over the chart and would hide the panel's controls.
    void keep_clear_of(QWidget& cover);

Q_SIGNALS:
    // The properties panel is built when a drawing is first selected: on most charts that never
    // happens.
    void panel_built(const morvane::drawings::DrawingPropertiesPanel& panel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DrawingPropertiesPanel& _built_panel();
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
    Scheduler& _scheduler;
    QList<QPointer<QWidget>> _covers;

    QLabel _lock_badge;
    std::unique_ptr<DrawingPropertiesPanel> _panel;
    std::optional<ThemeMode> _theme;
    std::optional<PanelSignature> _shown; // Absent while the panel is hidden.
    PanelOffsets _offsets;
    QPoint _placement;
};

} // namespace morvane::drawings
