/*
 * Moves the window along with live bars when nothing speaks against it. Two things are remembered
 * between updates: whether the window is attached to the newest bar, and until when a recent
 * gesture keeps the camera still. A range change renews the first, activity of the user renews the
 * second, and follow checks both before it asks the policy for a new range.
 */
#include "chart/view/ui/live_camera.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/canvas/ui/chart_navigator.h"
#include "chart/series/live_camera_policy.h"

namespace morvane {
namespace {

constexpr Millis STILL_AFTER_GESTURE = 2200ms;

} // namespace

LiveCamera::LiveCamera(ChartCanvas& canvas, ChartNavigator& navigator, const Clock& clock,
                       Scheduler& scheduler)
    : _canvas(canvas), _navigator(navigator), _clock(clock), _later(scheduler) {
    connect(&canvas.interaction(), &InteractionState::marked_active, this, [this] {
        if (!_canvas.holds().camera)
            _still_until = _clock.monotonic() + STILL_AFTER_GESTURE;
    });
}

void LiveCamera::follow(std::size_t new_bars) {
    // Any one of these is enough to stay put. A gesture marked at 10.0 s holds the camera until
    // 12.2 s.
    const bool held = _canvas.holds().camera || _navigator.user_owns_prices() ||
                      _canvas.interaction().gesture_running() || _clock.monotonic() < _still_until;
    if (held || !_attached || _canvas.candles().empty())
        return;

    const LiveCameraPlan plan =
        live_follow_camera_plan({.candles = _canvas.candles(),
                                 .view = _canvas.view_range(),
                                 .right_margin_bars = _navigator.contract().right_margin_bars,
                                 .price_step = _canvas.price_format().step(),
                                 .viewport_width = _canvas.plot_data_scene_rect().width(),
                                 .new_bars = new_bars});
    // Taken over even when the plan has no range, so the plan can also detach the camera.
    _attached = plan.attached;
    if (plan.range) {
        _canvas.set_view_range(*plan.range, RangeChange::Quiet);
        _navigator.live_camera_moved();
        _canvas.refresh_layers();
    }
}

void LiveCamera::follow_later() {
    _later.start(0ms, [this] { follow(); });
}

void LiveCamera::attach() {
    _attached = true;
    // Zero ends the stillness after a gesture at once instead of letting it run out.
    _still_until = 0ms;
}

void LiveCamera::update_attachment() {
    if (_canvas.holds().camera || _canvas.candles().empty())
        return;
    // The empty check above is needed here, as the size is unsigned and zero minus one would wrap.
    // With 500 candles the last bar is at 499.
    const auto latest_x = static_cast<double>(_canvas.candles().size() - 1);
    _attached = is_near_live_tail(_canvas.view_range().x, latest_x,
                                  _navigator.contract().right_margin_bars);
}

} // namespace morvane
