#include "chart/plot/range_limits.h"

#include <algorithm>
#include <cmath>

namespace morvane::plot {
namespace {

// Below this share of their size, the two ends of a range no longer resolve to distinct pixels.
constexpr double SMALLEST_RELATIVE_SPAN = 1e-12;

} // namespace

std::optional<Range> limited_range(Range wanted, const RangeLimits& limits) {
    if (!std::isfinite(wanted.span()) || !std::isfinite(wanted.center()))
        return std::nullopt;
    Range range{std::min(wanted.low, wanted.high), std::max(wanted.low, wanted.high)};

    const double resolvable = std::max(1.0, std::abs(range.center())) * SMALLEST_RELATIVE_SPAN;
    const double widest = std::min(limits.max_span, limits.highest - limits.lowest);
    const double span =
        std::max(std::min(std::max(range.span(), limits.min_span), widest), resolvable);
    if (span != range.span())
        range = {range.center() - span / 2.0, range.center() + span / 2.0};

    if (range.low < limits.lowest)
        return Range{limits.lowest, limits.lowest + span};
    if (range.high > limits.highest)
        return Range{limits.highest - span, limits.highest};
    return range;
}

} // namespace morvane::plot
