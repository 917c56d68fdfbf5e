/*
 * Computes chart windows as plain values: each function takes a window, a bar list or limits and
 * returns a new range, with no state kept between calls. Wheel zoom and time-axis drags pass
 * through one clamp on the number of bars, whose upper end comes from the contract; framing, box
 * zoom, panning and price-axis drags do not. Pixel distances are first turned into a share of the
 * viewport and then into a shift or a scale factor.
 */
#include "chart/series/viewport_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr int MIN_DEFAULT_VISIBLE_BARS = 10;
constexpr double ZOOM_OUT_FLOOR = 1500;
constexpr double ZOOM_OUT_CEILING = 10000;
constexpr double MIN_ZOOM_OUT_HEADROOM = 600;
constexpr double ZOOM_OUT_HEADROOM_FACTOR = 4;
constexpr double LEFT_SLACK_BARS = 120;

constexpr int MIN_FRAMED_BARS = 2;
constexpr int LAST_ZOOM_MIN_BARS = 60;
constexpr int LAST_ZOOM_BARS_PER_LEVEL = 24;
constexpr double LAST_ZOOM_LEFT_MARGIN = 2;
constexpr double LAST_ZOOM_RIGHT_MARGIN = 15;

constexpr double ZOOM_STEP = 0.12;
constexpr double MIN_ZOOM_STEP = 0.02;
constexpr double MAX_ZOOM_STEP = 0.36;

constexpr double MIN_DRAG_LENGTH_PX = 80;
constexpr double MIN_PANNED_PRICE_SPAN = 1e-6;
constexpr double AXIS_DRAG_GAIN = 2.2;
constexpr double MIN_AXIS_DRAG_FACTOR = 0.12;
constexpr double MAX_AXIS_DRAG_FACTOR = 8.0;

// The centre stays where it is even when the span hits a limit. std::clamp needs its bounds in
// order, which holds because max_visible_bars() is at least 1500.
Range resized_within_limits(Range x, double factor, const ViewportContract& contract) {
    return Range::around(x.center(), std::clamp<double>(x.span() * factor, MIN_VISIBLE_BARS,
                                                        contract.max_visible_bars()));
}

// The floor of 80 pixels avoids a division by zero and keeps a tiny viewport from magnifying a
// drag: 40 pixels on a 20-pixel axis count as half of it, not twice.
double drag_share(double pixels, double length) {
    return pixels / std::max(MIN_DRAG_LENGTH_PX, length);
}

// A drag over a tenth of the axis gives 1 + 0.1 * 2.2 = 1.22. The lower bound, reached at -0.4 of
// the axis, keeps the factor above 0, so a long drag cannot collapse or flip the range.
double axis_drag_factor(double pixels, double length) {
    return std::clamp(1.0 + drag_share(pixels, length) * AXIS_DRAG_GAIN, MIN_AXIS_DRAG_FACTOR,
                      MAX_AXIS_DRAG_FACTOR);
}

std::optional<Framing> frame_newest(CandleSpan candles, int bars, double left_margin,
                                    double right_margin) {
    if (candles.empty())
        return std::nullopt;
    // last() must not be asked for more candles than there are. The cast needs a count that is not
    // negative, which both callers ensure with their minimums.
    const CandleSpan newest =
        candles.last(std::min(static_cast<std::size_t>(bars), candles.size()));
    const auto first_x = static_cast<double>(candles.size() - newest.size());
    const auto last_x = static_cast<double>(candles.size() - 1);
    return Framing{{first_x - left_margin, last_x + right_margin}, newest};
}

} // namespace

ViewportContract ViewportContract::checked(int default_visible_bars, int right_margin_bars) {
    ViewportContract contract;
    // Zero keeps the struct's own 200, while a negative count is raised to 10 like any other small
    // one.
    if (default_visible_bars != 0)
        contract.default_visible_bars = std::max(MIN_DEFAULT_VISIBLE_BARS, default_visible_bars);
    contract.right_margin_bars = std::max(0, right_margin_bars);
    return contract;
}

// With 200 bars and a margin of 20, the headroom is 800 and the sum 1020, which is raised to 1500;
// 1000 bars and 20 give 4000 + 1000 + 20 = 5020. The sum is a double, so large settings are
// clamped before they reach an int.
int ViewportContract::max_visible_bars() const {
    const double headroom =
        std::max(MIN_ZOOM_OUT_HEADROOM, ZOOM_OUT_HEADROOM_FACTOR * default_visible_bars);
    const double wanted = headroom + default_visible_bars + right_margin_bars;
    return static_cast<int>(std::clamp(wanted, ZOOM_OUT_FLOOR, ZOOM_OUT_CEILING));
}

XLimits x_zoom_limits_plan(std::size_t bar_count, const ViewportContract& contract) {
    const double widest = contract.max_visible_bars();
    // The subtraction is done in double because an unsigned count of 0 would wrap around.
    const double last_x = std::max(0.0, static_cast<double>(bar_count) - 1.0);
    const double default_window =
        static_cast<double>(contract.default_visible_bars) + contract.right_margin_bars;
    // The default window can exceed the widest zoom when that is cut at 10000, so the reach takes
    // the larger of the two.
    return {.reach = {-LEFT_SLACK_BARS, last_x + std::max(widest, default_window)},
            .span = {MIN_VISIBLE_BARS, widest}};
}

std::optional<Framing> reset_view_edge_window_plan(CandleSpan candles, int visible_bars,
                                                   int right_margin_bars) {
    // With 500 candles, 200 bars and a margin of 20, the window runs from 300 - 0.5 to 499 + 20.5,
    // that is 299.5 to 519.5.
    return frame_newest(candles, std::max(MIN_FRAMED_BARS, visible_bars), 0.5,
                        std::max(0, right_margin_bars) + 0.5);
}

std::optional<Framing> reset_view_last_zoom_plan(CandleSpan candles, int zoom) {
    const int bars = std::max(LAST_ZOOM_MIN_BARS, zoom * LAST_ZOOM_BARS_PER_LEVEL);
    return frame_newest(candles, bars, LAST_ZOOM_LEFT_MARGIN, LAST_ZOOM_RIGHT_MARGIN);
}

Range zoom_step_range(Range x, Zoom direction, double speed, const ViewportContract& contract) {
    // A speed of 1 changes the span by 12 percent, and a speed of 0 still by 2. In and out are not
    // exact inverses: 0.88 * 1.12 = 0.9856.
    const double step = std::clamp(ZOOM_STEP * speed, MIN_ZOOM_STEP, MAX_ZOOM_STEP);
    return resized_within_limits(x, direction == Zoom::In ? 1.0 - step : 1.0 + step, contract);
}

std::optional<ViewRange> zoom_box_range_plan(QPointF corner, QPointF opposite, double price_step) {
    const Range x = Range::between(corner.x(), opposite.x());
    const Range y = Range::between(corner.y(), opposite.y());
    if (x.span() < 1.0)
        return std::nullopt;
    return ViewRange{x, y.span() < price_step ? y.widened(price_step) : y};
}

ViewRange panned_range(const ViewRange& view, QPointF pixels, QSizeF viewport, QPointF speed,
                       double price_step) {
    // The floors let a flat price window still be panned vertically, as a span of 0 would turn
    // every drag into no movement.
    const double price_span = std::max({view.y.span(), price_step, MIN_PANNED_PRICE_SPAN});
    // The x shift is negated because dragging right brings earlier bars into view. The y shift is
    // not, since pixels grow downwards and prices upwards.
    return {view.x.shifted(-drag_share(pixels.x(), viewport.width()) * view.x.span() * speed.x()),
            view.y.shifted(drag_share(pixels.y(), viewport.height()) * price_span * speed.y())};
}

Range time_axis_drag_range(Range start, double dx, double width, const ViewportContract& contract) {
    return resized_within_limits(start, axis_drag_factor(-dx, width), contract);
}

Range price_scale_drag_range(Range start, double dy, double height, double price_step) {
    // Starting from at least one price step lets a flat range grow, since a span of 0 would stay 0
    // under any factor.
    return Range::around(start.center(),
                         std::max(start.span(), price_step) * axis_drag_factor(dy, height));
}

} // namespace morvane
