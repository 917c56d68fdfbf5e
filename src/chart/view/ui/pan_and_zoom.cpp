/*
 * Turns drags, wheel turns, middle clicks and zoom keys into navigator moves and tool mode
 * changes. Drags and wheel turns come as signals of the plot's view box, while presses and keys
 * come through the InputHandler overrides, which return true when they have used the event. Both
 * signal paths mark the canvas's shared interaction state as active before they move the window,
 * and then ask for it to be cleared after a short idle time.
 */
#include "chart/view/ui/pan_and_zoom.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/canvas/ui/chart_navigator.h"
#include "chart/view/ui/history_pager.h"

#include <QKeyEvent>

namespace morvane {
namespace {

constexpr Millis IDLE_AFTER_PAN = 120ms;
constexpr Millis IDLE_AFTER_WHEEL = 160ms;

} // namespace

PanAndZoom::PanAndZoom(ChartCanvas& canvas, ChartNavigator& navigator, HistoryPager& history)
    : _canvas(canvas), _navigator(navigator), _history(history) {
    const plot::ViewBox* view_box = &canvas.plot().view_box();
    connect(view_box, &plot::ViewBox::dragged, this, &PanAndZoom::_on_dragged);
    connect(view_box, &plot::ViewBox::wheel_turned, this, &PanAndZoom::_on_wheel_turned);
}

bool PanAndZoom::press(const PointerEvent& event) {
    if (event.button != Qt::MiddleButton)
        return false;
    // Leaving the cursor mode leads to the pointer, whatever tool was in use before it.
    _canvas.set_tool_mode(_canvas.tool_mode() == ToolMode::Cursor ? ToolMode::Pointer
                                                                  : ToolMode::Cursor);
    return true;
}

bool PanAndZoom::key_press(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Plus:
    // Equal and underscore share keys with plus and minus on common layouts, so Shift does not
    // matter.
    case Qt::Key_Equal:
        _navigator.zoom_step(Zoom::In);
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        _navigator.zoom_step(Zoom::Out);
        return true;
    default:
        return false;
    }
}

void PanAndZoom::_on_dragged(const plot::DragEvent& drag) {
    InteractionState& interaction = _canvas.interaction();
    if (drag.button != Qt::LeftButton || drag.step().isNull() ||
        !is_navigation_tool(_canvas.tool_mode()) || interaction.gesture_running())
        return;
    interaction.mark_active();
    _navigator.pan_by(drag.step());
    // Pulling against the limit changes no range, yet is how a user retries a failed request.
    _history.maybe_request();
    interaction.clear_if_idle_after(IDLE_AFTER_PAN);
}

void PanAndZoom::_on_wheel_turned(int delta) {
    InteractionState& interaction = _canvas.interaction();
    if (interaction.is_active(Activity::PriceScaleDrag | Activity::Draft))
        return;
    interaction.mark_active();
    // Just the sign counts: a delta of 120 and one of 240 both zoom in by one step.
    _navigator.zoom_step(delta > 0 ? Zoom::In : Zoom::Out);
    interaction.clear_if_idle_after(IDLE_AFTER_WHEEL);
}

} // namespace morvane
