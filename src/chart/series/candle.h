// The chart's own bar record, identified by its open time alone.
#pragma once

#include "base/core/time_units.h"

#include <span>
#include <vector>

namespace morvane {

struct Candle {
    EpochSeconds time = 0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;

    friend bool operator==(const Candle&, const Candle&) = default;
};

using Candles = std::vector<Candle>;

// Oldest first, one bar per time. The bar at position i of a chart's series sits at plot x = i.
// A span taken from a chart is good until its bars next change.
using CandleSpan = std::span<const Candle>;

} // namespace morvane
