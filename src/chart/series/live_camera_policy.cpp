#include "chart/series/live_camera_policy.h"

#include "chart/series/candle_series.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr int DEFAULT_RIGHT_MARGIN_BARS = 20;
constexpr double RIGHT_GAP_SHARE = 0.12;
constexpr double MAX_RIGHT_GAP_BARS = 60;
constexpr double DETACH_SLACK_BARS = 120;
constexpr double ATTACH_SLACK_BARS = 80;
constexpr double SAFE_ZONE_INSET_SHARE = 0.12;
constexpr double PRICE_MARGIN_SHARE = 0.14;
constexpr double MIN_PRICE_MARGIN_STEPS = 4;
constexpr double EPSILON = 1e-9;

// Even with no margin configured, a live chart needs room for its next bars.
double camera_margin(int right_margin_bars) {
    return right_margin_bars > 0 ? right_margin_bars : DEFAULT_RIGHT_MARGIN_BARS;
}

// A narrow chart cannot spare as much of its width.
double max_gap_share(double viewport_width) {
    if (viewport_width <= 0 || viewport_width >= 520)
        return 0.25;
    return viewport_width < 360 ? 0.14 : 0.18;
}

Range followed_bars(const LiveCameraInput& input, double latest_x) {
    const Range x = input.view.x;
    const double margin = camera_margin(input.right_margin_bars);
    const double wanted_gap = std::min({std::max(margin, x.span() * RIGHT_GAP_SHARE),
                                        std::max(margin, MAX_RIGHT_GAP_BARS),
                                        x.span() * max_gap_share(input.viewport_width)});
    const double missing = std::max(1.0, wanted_gap) - (x.high - latest_x);
    // Rounding leaves a crumb after a move, which must not move the window again at every tick.
    return missing > EPSILON ? x.shifted(missing) : x;
}

// Centred on the last bar and those within `x`, and never narrower than before.
Range prices_around(const LiveCameraInput& input, Range x) {
    const Candle& latest = input.candles.back();
    Range prices{latest.low, latest.high};
    if (const CandleSpan visible = visible_candles_for_range(input.candles, x); !visible.empty()) {
        const Range extent = price_extent(visible);
        prices = {std::min(prices.low, extent.low), std::max(prices.high, extent.high)};
    }
    const double span = std::max({prices.span(), input.price_step, EPSILON});
    const double margin =
        std::max({PRICE_MARGIN_SHARE * span, MIN_PRICE_MARGIN_STEPS * input.price_step,
                  std::abs(prices.high) * EPSILON, EPSILON});
    return Range::around(prices.center(), std::max(input.view.y.span(), span + 2 * margin));
}

Range followed_prices(const LiveCameraInput& input) {
    const Range y = input.view.y;
    const Candle& latest = input.candles.back();
    const Range safe_zone = y.widened(-SAFE_ZONE_INSET_SHARE * y.span());
    if (latest.high < safe_zone.high && latest.low > safe_zone.low)
        return y;
    return prices_around(input, input.view.x);
}

} // namespace

LiveCameraPlan live_follow_camera_plan(const LiveCameraInput& input) {
    const auto latest_x = static_cast<double>(input.candles.size() - 1);
    const Range reach = input.view.x.widened(DETACH_SLACK_BARS);
    // The bars recovered after an outage come all at once, yet the user has not looked away.
    const double previous_x = latest_x - static_cast<double>(input.new_bars);
    if (latest_x < reach.low || previous_x > reach.high)
        return {.attached = false, .range = std::nullopt};

    // A leap brings other bars into sight, and the last one alone says nothing of their prices.
    const bool leaps = input.new_bars > 1 && latest_x > input.view.x.high;
    const Range x = followed_bars(input, latest_x);
    const ViewRange followed{x, leaps ? prices_around(input, x) : followed_prices(input)};
    if (followed == input.view)
        return {};
    return {.attached = true, .range = followed};
}

bool is_near_live_tail(Range x, double latest_x, int right_margin_bars) {
    const double slack = std::max(camera_margin(right_margin_bars), ATTACH_SLACK_BARS);
    return x.low - 1.0 <= latest_x && latest_x <= x.high + slack;
}

} // namespace morvane
