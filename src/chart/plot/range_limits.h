// Turns a wanted range into one that a view box can show.
#pragma once

#include "chart/plot/mapping.h"

#include <limits>
#include <optional>

namespace morvane::plot {

struct RangeLimits {
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
    double min_span = 0.0;
    double max_span = std::numeric_limits<double>::infinity();
};

// Orders the ends, corrects the span about the centre, then slides the range inside the limits.
// The result has a positive span. A range that is not finite has no result.
std::optional<Range> limited_range(Range wanted, const RangeLimits& limits);

} // namespace morvane::plot
