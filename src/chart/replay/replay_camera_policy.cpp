/*
 * Decides for one cursor bar whether the view must move, and where to. `replay_follow_camera_plan`
 * first turns down states and numbers it cannot work with, then asks `horizontal` and `vertical`
 * separately, each of which answers nothing while the bar is well inside its axis. It holds no
 * state, so the caller has to apply the plan and pass the new view next time.
 */
#include "chart/replay/replay_camera_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

double or_fallback(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

ReplayCameraPlan skip(const char* reason) {
    return {ReplayCameraPlan::Action::Skip, reason, std::nullopt, std::nullopt};
}

// Keeps the width and only shifts. With the default settings, a step of 1 and a view of 0 to 100,
// the gaps are 20 and 8: a cursor at 90 moves the view to 10 to 110, and one at 5 moves it to -3
// to 97.
std::optional<Range> horizontal(const ReplayCameraInput& in, double step) {
    const double left = in.view_range.x.low;
    const double right = in.view_range.x.high;
    const double span = std::max(std::abs(right - left), 1e-9);
    const double visible_bars = std::max(1.0, span / std::max(step, 1e-9));
    const double r = or_fallback(in.right_margin_bars, 20.0);
    const double l = or_fallback(in.left_margin_bars, 8.0);
    // The gap grows with the number of visible bars between a floor and a cap: 1000 bars would
    // give 120, which the default cap cuts to 60. If the margin is larger than the cap, the margin
    // wins.
    const double right_gap =
        std::min(std::max(r, visible_bars * std::max(0.0, or_fallback(in.right_gap_ratio, 0.12))),
                 std::max(r, or_fallback(in.max_right_gap_bars, 60.0))) *
        step;
    const double left_gap =
        std::min(std::max(l, visible_bars * std::max(0.0, or_fallback(in.left_gap_ratio, 0.06))),
                 std::max(l, or_fallback(in.max_left_gap_bars, 30.0))) *
        step;
    // The right edge is looked at first, so in a view too narrow for both gaps the space ahead of
    // the cursor wins.
    if (right - in.cursor_x < right_gap)
        return Range{left, right}.shifted(right_gap - (right - in.cursor_x));
    if (in.cursor_x - left < left_gap)
        return Range{left, right}.shifted(-(left_gap - (in.cursor_x - left)));
    return std::nullopt;
}

std::optional<Range> vertical(const ReplayCameraInput& in, double low_bar, double high_bar) {
    const Range view = Range::between(in.view_range.y.low, in.view_range.y.high);
    const double span = std::max(view.span(), 1e-9);
    // At most 0.45 on each side, so that a tenth of the height is always left in which a bar can
    // rest.
    const double safe = std::clamp(or_fallback(in.vertical_safe_ratio, 0.12), 0.0, 0.45);
    if (high_bar < view.high - span * safe && low_bar > view.low + span * safe)
        return std::nullopt;
    double target_low = low_bar;
    double target_high = high_bar;
    // Once the view has to move, it fits the visible candles too and not just the cursor bar.
    for (const Candle& candle : in.visible_candles) {
        if (!std::isfinite(candle.low) || !std::isfinite(candle.high))
            continue;
        target_low = std::min(target_low, candle.low);
        target_high = std::max(target_high, candle.high);
    }
    const double min_move = or_fallback(in.price_min_move, 0.01);
    const double raw_span = std::max({target_high - target_low, min_move, 1e-9});
    // The floors give a flat bar some room: with a minimum move of 0.01 and a price near 100, the
    // padding is 0.04 on each side.
    const double pad =
        std::max({raw_span * std::max(0.0, or_fallback(in.vertical_padding_ratio, 0.14)),
                  min_move * 4.0, std::abs(target_high) * 1e-9, 1e-9});
    // Never below the present height. A view of 100 to 200 and a lone bar of 110 to 150 need only
    // 51.2, so the height stays 100 and the view becomes 80 to 180.
    const double new_span = std::max(span, raw_span + 2.0 * pad);
    return Range::around((target_low + target_high) / 2.0, new_span);
}

} // namespace

ReplayCameraPlan replay_follow_camera_plan(const ReplayCameraInput& in) {
    if (!in.replay_active)
        return skip("inactive");
    if (!in.follow_enabled)
        return skip("disabled");
    if (in.follow_suppressed)
        return skip("suppressed");
    const ViewRange& v = in.view_range;
    if (!std::isfinite(v.x.low) || !std::isfinite(v.x.high) || !std::isfinite(v.y.low) ||
        !std::isfinite(v.y.high))
        return skip("bad_view");
    const double step = std::max(or_fallback(in.plot_bar_step, 1.0), 1e-9);
    if (!std::isfinite(in.cursor_x) || !std::isfinite(in.current_low) ||
        !std::isfinite(in.current_high))
        return skip("bad_cursor");
    const double low = std::min(in.current_low, in.current_high);
    const double high = std::max(in.current_low, in.current_high);

    // A range left empty means that its axis stays as it is. The reason is empty too when the plan
    // sets a range.
    ReplayCameraPlan plan;
    plan.x_range = horizontal(in, step);
    plan.y_range = vertical(in, low, high);
    if (!plan.x_range && !plan.y_range)
        return skip("inside_safe_zone");
    plan.action = ReplayCameraPlan::Action::SetRange;
    return plan;
}

} // namespace morvane
