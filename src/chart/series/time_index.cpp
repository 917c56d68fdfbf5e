/*
 * Maps seconds to bar positions and back, position 0 being the first bar. Between the stored bars
 * it uses their own times, and beyond either end it counts on by the spacing. The bars must be in
 * ascending order of time, since the lookup is a binary search.
 */
#include "chart/series/time_index.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr EpochSeconds SHORTEST_VISIBLE_SPAN = 60;
// Far beyond any date, yet small enough that sums and differences of such times cannot overflow.
constexpr double FARTHEST_TIME = 1e18;

// Clamped before the cast, as converting a double that the integer type cannot hold is undefined;
// infinities end at the limits.
EpochSeconds whole_seconds(double time) {
    if (std::isnan(time))
        return 0;
    return static_cast<EpochSeconds>(
        std::nearbyint(std::clamp(time, -FARTHEST_TIME, FARTHEST_TIME)));
}

double time_of(const Candle& candle) {
    return static_cast<double>(candle.time);
}

} // namespace

// A spacing below one second is raised to one, which keeps the division by it in `plot_x_for_time`
// defined.
TimeIndex::TimeIndex(CandleSpan candles, EpochSeconds spacing)
    : _candles(candles), _spacing(std::max(1.0, static_cast<double>(spacing))) {}

double TimeIndex::plot_x_for_time(double time, Clamp clamp) const {
    if (_candles.empty())
        return std::isnan(time) ? 0.0 : time;

    const EpochSeconds second = whole_seconds(time);
    const auto bars_after = [&](const Candle& candle) {
        return (static_cast<double>(second) - time_of(candle)) / _spacing;
    };
    if (second <= _candles.front().time)
        return clamp == Clamp::Yes ? 0.0 : bars_after(_candles.front());
    if (second >= _candles.back().time)
        return clamp == Clamp::Yes ? _last_x() : _last_x() + bars_after(_candles.back());

    // The returns above leave a time strictly between the first and last bars, so a bar lies on
    // each side. At spacing 60 with bar 3 at 1000 and bar 4 at 5000, 1030 gives 3.5, while 3000 is
    // held at 4.
    const auto left = std::ranges::upper_bound(_candles, second, {}, &Candle::time) - 1;
    return static_cast<double>(left - _candles.begin()) + std::min(1.0, bars_after(*left));
}

double TimeIndex::time_value_for_plot_x(double x, Clamp clamp) const {
    if (std::isnan(x))
        x = 0.0;
    if (_candles.empty())
        return x;
    if (clamp == Clamp::Yes)
        x = std::clamp(x, 0.0, _last_x());
    // Left of the first bar `x - left` is negative: -2 at spacing 60 gives 120 seconds before it.
    const double left = std::clamp(std::floor(x), 0.0, _last_x());
    return time_of(_candles[static_cast<std::size_t>(left)]) + (x - left) * _spacing;
}

EpochSeconds TimeIndex::time_for_plot_x(double x, Clamp clamp) const {
    // Rounds halves down: 2.5 gives bar 2 and 2.6 gives bar 3. Without bars `_last_x()` is -1, so
    // this branch is not taken.
    if (x > 0.0 && x < _last_x())
        return _candles[static_cast<std::size_t>(std::ceil(x - 0.5))].time;
    return whole_seconds(time_value_for_plot_x(x, clamp));
}

std::optional<std::size_t> TimeIndex::index_for_plot_x(double x) const {
    if (_candles.empty() || std::isnan(x))
        return std::nullopt;
    return static_cast<std::size_t>(std::clamp(std::nearbyint(x), 0.0, _last_x()));
}

EpochSeconds TimeIndex::visible_time_span_seconds(Range x) const {
    const EpochSeconds shortest = std::max(whole_seconds(_spacing), SHORTEST_VISIBLE_SPAN);
    if (_candles.size() < 2)
        return shortest;
    // Measured between bar times, so a weekend inside the window counts in full although it takes
    // no room on the axis.
    return std::max(shortest, std::abs(time_for_plot_x(x.high) - time_for_plot_x(x.low)));
}

} // namespace morvane
