/*
 * Turns zoom, pan, reset and restore requests into a new window on the canvas, and refits the
 * prices to the bars in sight until the user takes them over. The autofit compares the present x
 * range with the one it last measured from and refits once the two are far enough apart. Two flags
 * and an active price scale drag decide who owns the prices; a reset or a restore clears all
 * three. After a reset a zero-delay timer fits the prices again, and the first move of the live
 * camera may do so once more.
 */
#include "chart/canvas/ui/chart_navigator.h"

#include "base/core/json.h"
#include "base/core/scoped_flag.h"
#include "chart/canvas/reload_trace.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/series/candle_series.h"
#include "chart/series/y_autofit_policy.h"

#include <utility>

namespace morvane {
namespace {

constexpr int LAST_ZOOM_LEVEL = 8;

} // namespace

ChartNavigator::ChartNavigator(ChartCanvas& canvas, Scheduler& scheduler)
    : _canvas(canvas), _fit_after_reset(scheduler) {
    _apply_x_zoom_limits();
    connect(&canvas, &ChartCanvas::candles_changed, this, &ChartNavigator::_apply_x_zoom_limits);
    // Prepended bars shift every x, so a remembered range would look like a long move and cause a
    // needless refit.
    connect(&canvas, &ChartCanvas::bars_prepended, this, &ChartNavigator::reset_auto_fit_tracking);
    connect(&canvas, &ChartCanvas::context_set, this, [this](bool changed) {
        if (changed)
            reset_auto_fit_tracking();
    });
}

void ChartNavigator::set_contract(const ViewportContract& contract) {
    const ViewRange before = _canvas.view_range();
    _contract = contract;
    _apply_x_zoom_limits();
    // New limits can move the window by themselves, without `set_view_range`, so the change has to
    // be found by comparison and announced here.
    if (_canvas.view_range() != before)
        Q_EMIT _canvas.range_changed();
}

void ChartNavigator::reset_view_to_chart_end(int visible_bars, int right_margin_bars) {
    if (const auto framing =
            reset_view_edge_window_plan(_canvas.candles(), visible_bars, right_margin_bars))
        _reset_to(*framing);
}

void ChartNavigator::reset_view_to_last_zoom() {
    const auto framing = reset_view_last_zoom_plan(_canvas.candles(), LAST_ZOOM_LEVEL);
    if (!framing) {
        trace_chart_view("native_reset_last_zoom_skip_empty", _canvas.context(), Json::object());
        return;
    }
    trace_chart_view("native_reset_last_zoom", _canvas.context(),
                     {{"current_count", _canvas.candles().size()},
                      {"subset_count", framing->candles.size()},
                      {"left", framing->x.low},
                      {"right", framing->x.high},
                      {"first_time", framing->candles.front().time},
                      {"last_time", framing->candles.back().time}});
    _reset_to(*framing);
}

void ChartNavigator::set_view_window(Range x, CandleSpan candles) {
    if (candles.empty())
        candles = _canvas.candles();
    if (candles.empty()) {
        trace_chart_view("native_set_view_window_skip_empty", _canvas.context(),
                         {{"left", x.low}, {"right", x.high}});
        return;
    }
    const Range y = fitted_price_range(candles, _canvas.price_format().step());
    trace_chart_view("native_set_view_window", _canvas.context(),
                     {{"left", x.low},
                      {"right", x.high},
                      {"min_price", y.low},
                      {"max_price", y.high},
                      {"subset_count", candles.size()}});
    _canvas.set_view_range({x, y});
}

void ChartNavigator::restore_window(const ViewRange& range) {
    // A fit still pending from an earlier reset would replace the saved prices.
    _fit_after_reset.stop();
    _release_prices();
    _canvas.set_view_range(range);
}

void ChartNavigator::zoom_step(Zoom direction) {
    set_x_range(zoom_step_range(_canvas.view_range().x, direction,
                                _canvas.tuning().wheel_zoom_speed, _contract));
}

void ChartNavigator::zoom_to_box(QPointF scene_corner, QPointF opposite_corner) {
    const plot::Mapping& mapping = _canvas.mapping();
    const auto range =
        zoom_box_range_plan(mapping.to_plot(scene_corner), mapping.to_plot(opposite_corner),
                            _canvas.price_format().min_move);
    if (!range)
        return;
    // The lock comes before the new range, because `set_view_range` announces it and an autofit
    // started from there must already find the prices taken.
    _manual_y_zoom_locked = true;
    reset_auto_fit_tracking();
    _canvas.set_view_range(*range);
}

void ChartNavigator::pan_by(QPointF pixels) {
    const RenderTuning& tuning = _canvas.tuning();
    const QPointF speed(tuning.pan_speed_x, _vertical_pan_unlocked ? tuning.pan_speed_y : 0.0);
    // Only a pan that really shifts the prices takes them over. With vertical panning off, a drag
    // of (30, 12) pixels gives 12 * 0.0 = 0 and the autofit stays on.
    if (pixels.y() * speed.y() != 0.0)
        _manual_y_zoom_locked = true;
    _canvas.set_view_range(panned_range(_canvas.view_range(), pixels,
                                        _canvas.plot_scene_rect().size(), speed,
                                        _canvas.price_format().step()));
}

void ChartNavigator::set_x_range(Range x) {
    _canvas.set_view_range({x, _canvas.view_range().y});
}

void ChartNavigator::set_x_range_keeping_prices(Range x) {
    // The lock covers just this call, so an autofit that runs during the change leaves the prices
    // alone.
    const ScopedFlag no_refit(_manual_y_zoom_locked);
    set_x_range(x);
}

// Makes no claim on the prices: they hold against the autofit only while a condition in
// `user_owns_prices` is true.
void ChartNavigator::set_y_range(Range y) {
    _canvas.set_view_range({_canvas.view_range().x, y});
}

bool ChartNavigator::user_owns_prices() const {
    return _vertical_pan_unlocked || _manual_y_zoom_locked ||
           _canvas.interaction().is_active(Activity::PriceScaleDrag);
}

void ChartNavigator::maybe_autofit_visible_y() {
    if (user_owns_prices() || _canvas.candles().empty())
        return;
    // The first call after a tracking reset only records x. Later calls measure from that record,
    // which a small move does not update, so several small pans add up until a refit is due.
    const Range x = _canvas.view_range().x;
    if (!_last_fit_x)
        _last_fit_x = x;
    else if (moved_enough_to_refit(*_last_fit_x, x, _canvas.plot_scene_rect().width())) {
        // This fit already covers the new window, so the one owed to the live camera is dropped.
        _refit_after_camera = false;
        _fit_visible_prices();
    }
}

void ChartNavigator::live_camera_moved() {
    // The exchange stands first so that the first camera move uses up the request, even when the
    // user owns the prices and no fit follows.
    if (!std::exchange(_refit_after_camera, false) || user_owns_prices())
        return;
    _fit_visible_prices();
}

void ChartNavigator::_apply_x_zoom_limits() {
    // Counts the stored bars, not the shown ones, so the limits do not depend on how many are on
    // show.
    const XLimits limits = x_zoom_limits_plan(_canvas.series().stored().size(), _contract);
    _canvas.plot().view_box().set_x_limits(
        {limits.reach.low, limits.reach.high, limits.span.low, limits.span.high});
}

// The limits may widen the window beyond the framed bars, so the prices are fitted once more
// afterwards.
void ChartNavigator::_reset_to(const Framing& framing) {
    _release_prices();
    // Tracking has just been cleared, so the first autofit call during the move below only records
    // its x and leaves this request standing.
    _refit_after_camera = true;
    _fit_after_reset.start(0ms, [this] {
        // The user may have taken the prices over between the reset and this callback.
        if (user_owns_prices())
            return;
        _fit_visible_prices();
        // The fit was quiet and raised no `range_changed`, so the layers have to be asked to place
        // their items again.
        _canvas.refresh_layers();
    });
    set_view_window(framing.x, framing.candles);
}

// Clears each condition that `user_owns_prices` tests. The drags end before the signal, so its
// listeners already find them inactive.
void ChartNavigator::_release_prices() {
    _vertical_pan_unlocked = false;
    _manual_y_zoom_locked = false;
    reset_auto_fit_tracking();
    _canvas.interaction().set_active(Activity::PriceScaleDrag, false);
    _canvas.interaction().set_active(Activity::TimeAxisDrag, false);
    Q_EMIT axis_gestures_reset();
}

void ChartNavigator::_fit_visible_prices() {
    const Range x = _canvas.view_range().x;
    // Recorded even when no bar is in sight: the prices then stay, and the next fit waits for
    // another sufficient move.
    _last_fit_x = x;
    if (const CandleSpan visible = candles_in_window(_canvas.candles(), x); !visible.empty())
        _canvas.set_view_range({x, fitted_price_range(visible, _canvas.price_format().step())},
                               RangeChange::Quiet);
}

} // namespace morvane
