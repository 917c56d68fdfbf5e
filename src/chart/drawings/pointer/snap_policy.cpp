/*
 * Snaps a point to a candle's price, or the end of a line to a 45 degree direction. Both work from
 * screen distances, since the eye judges reach and angle there, and both answer an anchor on the
 * chart. The magnet gives back the unsnapped anchor when nothing is near enough.
 */
#include "chart/drawings/pointer/snap_policy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvane::drawings {
namespace {

constexpr double SIDEWAYS_REACH_PER_RADIUS = 1.5;
constexpr double MIN_SIDEWAYS_REACH_PX = 18.0;
// However far the chart is zoomed in, a pixel of reach counts as this much of a price step.
constexpr double MIN_STEPS_PER_PIXEL = 1.0 / 8.0;
constexpr double ANGLE_STEP = std::numbers::pi / 4.0;

// Needs at least one candle, in ascending order of time. A time halfway between two candles goes
// to the earlier.
const Candle& nearest_candle(CandleSpan candles, EpochSeconds time) {
    const auto later = std::ranges::lower_bound(candles, time, {}, &Candle::time);
    if (later == candles.begin())
        return *later;
    const Candle& earlier = *std::prev(later);
    return later == candles.end() || time - earlier.time <= later->time - time ? earlier : *later;
}

} // namespace

Anchor magnet_snap_point(QPointF plot_point, CandleSpan candles, const ChartFrame& frame,
                         double radius_px) {
    const Anchor point = frame.anchor_at(plot_point);
    if (candles.empty())
        return point;

    const Candle& candle = nearest_candle(candles, point.time);
    const double sideways_px = std::abs(frame.plot_x(candle.time) - frame.plot_x(point.time)) *
                               frame.pixels.pixels_per_x();
    // A radius of 10 reaches 18 pixels sideways, the minimum, and a radius of 20 reaches 30.
    if (sideways_px > std::max(SIDEWAYS_REACH_PER_RADIUS * radius_px, MIN_SIDEWAYS_REACH_PX))
        return point;

    const auto distance = [&](double price) { return std::abs(price - point.price); };
    const double nearest =
        std::ranges::min({candle.open, candle.high, candle.low, candle.close}, {}, distance);
    // With a price step of 0.08 a pixel counts as at least 0.01, so a radius of 10 reaches at
    // least 0.1 in price.
    const double price_per_pixel = std::max(frame.pixels.y_per_pixel(),
                                            MIN_STEPS_PER_PIXEL * price_step(frame.price_min_move));
    return distance(nearest) <= radius_px * price_per_pixel ? Anchor{point.time, nearest} : point;
}

Anchor snap_segment_to_45(TwoPoints ends, const ChartFrame& frame) {
    const QLineF line(frame.scene_point(ends.first), frame.scene_point(ends.second));
    // A line without length has no direction to round.
    if (line.isNull())
        return ends.second;

    // 50 degrees is 1.11 steps and becomes 45; 70 degrees is 1.56 steps and becomes 90.
    const double angle = std::nearbyint(std::atan2(line.dy(), line.dx()) / ANGLE_STEP) * ANGLE_STEP;
    const QPointF end = line.p1() + line.length() * QPointF(std::cos(angle), std::sin(angle));
    return frame.anchor_at(frame.pixels.to_plot(end));
}

} // namespace morvane::drawings
