/*
 * Turns a press, moves and a release on an axis into a new range of bars or prices. A press stores
 * the pointer position and the range shown at that moment, and a move works out the range from
 * those two rather than from the previous move, so small errors do not add up. Whether a drag is
 * running is kept in the canvas's interaction state, which the other gestures share, and not in
 * these classes. Interrupting a drag leaves the range where the last move put it.
 */
#include "chart/view/ui/axis_drags.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/canvas/ui/chart_navigator.h"
#include "chart/view/ui/history_pager.h"

namespace morvane {

TimeAxisDrag::TimeAxisDrag(ChartCanvas& canvas, ChartNavigator& navigator, HistoryPager& history)
    : _canvas(canvas), _navigator(navigator), _history(history) {
    // The drag itself pages in older bars, which renumber the ones it started on.
    connect(&canvas, &ChartCanvas::bars_prepended, this, [this](std::size_t count) {
        // Bars are addressed by index, so a start range of 100 to 200 becomes 600 to 700 when 500
        // bars are put in front. Without this the next move would jump to other bars.
        _start_range = _start_range.shifted(static_cast<double>(count));
    });
}

bool TimeAxisDrag::press(const PointerEvent& event) {
    InteractionState& interaction = _canvas.interaction();
    if (!event.is_left() || !_canvas.bottom_axis_scene_rect().contains(event.scene_pos) ||
        !is_navigation_tool(_canvas.tool_mode()) || interaction.gesture_running())
        return false;
    _press_x = event.scene_pos.x();
    _start_range = _canvas.view_range().x;
    interaction.set_active(Activity::TimeAxisDrag, true);
    interaction.mark_active();
    _canvas.set_cursor(Qt::SizeHorCursor);
    return true;
}

bool TimeAxisDrag::move(const PointerEvent& event) {
    if (!_running())
        return false;
    _navigator.set_x_range_keeping_prices(
        time_axis_drag_range(_start_range, event.scene_pos.x() - _press_x,
                             _canvas.plot_scene_rect().width(), _navigator.contract()));
    // The request may be answered before this returns, in which case the start range has been
    // shifted by the time of the next move.
    _history.maybe_request();
    return true;
}

bool TimeAxisDrag::release(const PointerEvent& event) {
    // The release counts as a last move, so the range ends where the button was let go. It also
    // returns false here when no drag is running.
    if (!move(event))
        return false;
    // The drag must be switched off before the idle check, or it would itself count as running.
    interrupt();
    _canvas.interaction().clear_if_idle();
    return true;
}

void TimeAxisDrag::interrupt() {
    // The dispatcher interrupts its handlers whether they are busy or not, and an idle one must
    // not reset a cursor that another has set.
    if (!_running())
        return;
    _canvas.interaction().set_active(Activity::TimeAxisDrag, false);
    _canvas.set_cursor(std::nullopt);
}

bool TimeAxisDrag::_running() const {
    return _canvas.interaction().is_active(Activity::TimeAxisDrag);
}

PriceScaleDrag::PriceScaleDrag(ChartCanvas& canvas, ChartNavigator& navigator)
    : _canvas(canvas), _navigator(navigator) {
    connect(&navigator, &ChartNavigator::axis_gestures_reset, this, [this] {
        // Set directly, since _set_hovering would leave the cursor alone if the flag were already
        // false.
        _hovering = false;
        _canvas.set_cursor(std::nullopt);
    });
}

bool PriceScaleDrag::press(const PointerEvent& event) {
    if (!event.is_left() || !_canvas.is_in_price_scale_area(event.scene_pos))
        return false;
    _press_y = event.scene_pos.y();
    _start_range = _canvas.view_range().y;
    _canvas.interaction().set_active(Activity::PriceScaleDrag, true);
    _canvas.interaction().mark_active();
    _set_hovering(true);
    return true;
}

bool PriceScaleDrag::move(const PointerEvent& event) {
    if (!_running()) {
        // Hovering returns false, so the handlers further down the order still hear of the move.
        _set_hovering(_canvas.is_in_price_scale_area(event.scene_pos));
        return false;
    }
    _navigator.set_y_range(price_scale_drag_range(_start_range, event.scene_pos.y() - _press_y,
                                                  _canvas.plot_scene_rect().height(),
                                                  _canvas.price_format().step()));
    return true;
}

bool PriceScaleDrag::release(const PointerEvent& event) {
    if (!_running())
        return false;
    _finish();
    // The pointer may have left the scale during the drag, so the cursor is decided again from
    // where it is now.
    _set_hovering(_canvas.is_in_price_scale_area(event.scene_pos));
    return true;
}

void PriceScaleDrag::interrupt() {
    // _finish unlocks vertical panning, so it must not run when there was no drag: losing the
    // window's focus would otherwise unlock it.
    if (_running())
        _finish();
    _set_hovering(false);
}

void PriceScaleDrag::cancel() {
    // The order matters: ending a running drag enables vertical panning, which the next line then
    // takes back.
    interrupt();
    _navigator.set_vertical_pan_enabled(false);
}

bool PriceScaleDrag::_running() const {
    return _canvas.interaction().is_active(Activity::PriceScaleDrag);
}

void PriceScaleDrag::_finish() {
    _canvas.interaction().set_active(Activity::PriceScaleDrag, false);
    _navigator.set_vertical_pan_enabled(true);
}

void PriceScaleDrag::_set_hovering(bool hovering) {
    // The cursor is touched on a change alone, so moves elsewhere on the chart do not overwrite
    // the cursor of another gesture.
    if (hovering == _hovering)
        return;
    _hovering = hovering;
    _canvas.set_cursor(hovering ? std::optional(Qt::SizeVerCursor) : std::nullopt);
}

} // namespace morvane
