// Converts between time and the gapless bar axis, on which nights and weekends take no room.
#pragma once

#include "chart/series/candle.h"
#include "chart/series/view_range.h"

#include <optional>

namespace morvane {

// Whether a mapping stops at the first and last bar or runs on at one bar per spacing.
enum class Clamp { No, Yes };

// A light view of a series: take a new one after the bars changed. Without bars, time and x map to
// each other unchanged.
class TimeIndex {
public:
    TimeIndex(CandleSpan candles, EpochSeconds spacing);

    double plot_x_for_time(double time, Clamp clamp = Clamp::No) const;
    // Fractional, counted from the bar on the left.
    double time_value_for_plot_x(double x, Clamp clamp = Clamp::No) const;
    // The time of the nearest bar; exactly half-way goes to the left one.
    EpochSeconds time_for_plot_x(double x, Clamp clamp = Clamp::No) const;
    // The position of the nearest stored bar.
    std::optional<std::size_t> index_for_plot_x(double x) const;

    EpochSeconds visible_time_span_seconds(Range x) const;

private:
    double _last_x() const { return static_cast<double>(_candles.size()) - 1.0; }

    CandleSpan _candles;
    double _spacing;
};

} // namespace morvane
