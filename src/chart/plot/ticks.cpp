/*
 * Picks a round step for an axis and lists its multiples in a range. `tick_step` starts from the
 * grid's `nice_step` and divides it as far as the pixel gap and the unit allow, or else enlarges
 * it.
 */
#include "chart/plot/ticks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvane::plot {
namespace {

constexpr double EMPTY_SPAN = 1e-9;
constexpr double MOST_MULTIPLES = 10'000;

bool is_whole_multiple(double value, double unit) {
    // The lower bound rejects steps near zero, which would otherwise round to a multiple of 0.
    const double count = value / unit;
    return count > 0.5 && std::abs(count - std::round(count)) < 1e-6;
}

} // namespace

double nice_step(double span, int target) {
    span = std::abs(span);
    if (!std::isfinite(span) || span <= EMPTY_SPAN)
        return 1.0;
    const double raw = std::max(span / std::max(1, target), EMPTY_SPAN);
    // For span 23 and target 10, raw is 2.3 and magnitude 1, so the step is 5.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double fraction : {1.0, 2.0, 5.0}) {
        if (raw / magnitude <= fraction)
            return fraction * magnitude;
    }
    return 10.0 * magnitude;
}

double tick_step(const TickRequest& request) {
    const double span = request.range.span();
    const double smallest = span * request.min_gap_px / std::max(request.length_px, 1.0);
    const double major = std::max(request.unit, nice_step(span, request.major_divisions));

    // Finest first; whole divisions keep every major value a tick.
    for (const double parts : std::array{10.0, 5.0, 2.0, 1.0}) {
        const double step = major / parts;
        if (step >= smallest && (request.unit <= 0.0 || is_whole_multiple(step, request.unit)))
            return step;
    }
    // With unit 0.4 and major 0.5 this gives 0.8, and a smallest step of 1 then doubles it to 1.6.
    const double whole = request.unit > 0.0 && !is_whole_multiple(major, request.unit)
                             ? std::ceil(major / request.unit) * request.unit
                             : major;
    return whole * std::max(1.0, std::ceil(smallest / whole));
}

std::vector<double> multiples_within(Range range, double step, double epsilon) {
    const double first = std::ceil((range.low - epsilon) / step);
    const double count = std::floor((range.high + epsilon) / step) - first + 1.0;
    // Written as negations so that NaN, as from a zero step, is rejected too.
    if (!(step > 0.0) || !(count > 0.0))
        return {};
    std::vector<double> values(static_cast<std::size_t>(std::min(count, MOST_MULTIPLES)));
    // Multiplying instead of adding up keeps rounding errors from growing along the axis.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (first + static_cast<double>(i)) * step;
    return values;
}

} // namespace morvane::plot
