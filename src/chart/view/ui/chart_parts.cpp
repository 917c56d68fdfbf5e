#include "chart/view/ui/chart_parts.h"

namespace morvane {

NativeChartView::Parts::Parts(NativeChartView& view, const Clock& clock, Scheduler& scheduler,
                              ThemeMode theme)
    : canvas(clock, scheduler, &view, theme),
      navigator(canvas, scheduler),
      camera(canvas, navigator, clock, scheduler),
      history(canvas, navigator, scheduler),
      view_state(canvas, scheduler),
      grid(new ChartGridOverlayItem(canvas)),
      sessions(new ChartSessionsOverlayItem(canvas)),
      last_price(canvas, clock, scheduler),
      ask_price(canvas),
      crosshair(canvas, scheduler),
      drawings_layer(canvas),
      drawing_controls(canvas, drawings_layer, scheduler, view),
      alerts(canvas, scheduler),
      trade_marks(canvas, drawings_layer, clock, scheduler),
      replay(canvas, navigator, clock, scheduler, view),
      quick_input(canvas, scheduler),
      pan_and_zoom(canvas, navigator, history),
      time_axis_drag(canvas, navigator, history),
      zoom_box(canvas, navigator),
      price_scale_drag(canvas, navigator),
      price_alert_gesture(canvas),
      dispatcher(canvas, scheduler, input_order()) {
    connect(&canvas, &ChartCanvas::range_changed, &dispatcher,
            [this] { refresh_after_range_change(); });
    connect(&canvas, &ChartCanvas::layers_outdated, &dispatcher, [this] { refresh_layers(); });
    crosshair.set_snap([this](QPointF point) { return drawings_layer.magnet.hover_point(point); });
    trade_marks.magic.set_crosshair([this] { crosshair.hide_local_crosshair(); },
                                    [this] { crosshair.refresh_hover(); });
}

// Who is offered an event first. The scene's items come after all of these, and a pan after those.
std::vector<InputHandler*> NativeChartView::Parts::input_order() {
    return {
        &quick_input,           // digits; any press closes it
        &trade_marks,           // Shift and Escape; a press closes the menus of trade lines
        &pan_and_zoom,          // the middle button and the zoom keys
        &replay,                // the start line follows the pointer; its click picks the start
        &time_axis_drag,        // a press on the time axis, even through a drawing
        &trade_marks.magic,     // Magic and the cursor's ruler, also over a trade line's strip
        &zoom_box,              // Control and Shift, whatever the tool
        &drawings_layer.keys,   // undo, redo, copy and paste
        &drawings_layer.drag,   // takes nothing, but must know the modifiers
        &drawings_layer.select, // lets the press go on to the drawing that it selects
        &trade_marks.bracket,   // a stop or target dragged out of an entry or order line
        &drawings_layer.draft,  // every press of a drawing tool, but few on the price axis
        &alerts,                // claims the presses and right clicks on its items
        &price_scale_drag,      // an item on the price axis must claim its press before this
        &price_alert_gesture,   // the context menu
        &crosshair,             // takes nothing, but must hear of an interruption
    };
}

// The prices are settled before anything is placed by them. Older bars come last, as the host may
// deliver them at once and so change the range again.
void NativeChartView::Parts::refresh_after_range_change() {
    camera.update_attachment();
    navigator.maybe_autofit_visible_y();
    refresh_layers();
    view_state.queue_report();
    history.maybe_request();
}

// Also runs after a quiet move, a resize and a change of look. The axis comes first: its width
// moves the rest.
void NativeChartView::Parts::refresh_layers() {
    canvas.update_right_axis_width();
    alerts.refresh_price_alert_items();
    trade_marks.refresh_managed_trade_overlays();
    replay.refresh_marks();
}

} // namespace morvane
