// Chooses the round values at which an axis is labelled.
#pragma once

#include "chart/plot/mapping.h"

#include <vector>

namespace morvane::plot {

// Into how many parts, at most, a grid cuts each axis.
inline constexpr int X_MAJOR_DIVISIONS = 6;
inline constexpr int Y_MAJOR_DIVISIONS = 10;

// The smallest step of the form 1, 2 or 5 times a power of ten that cuts the span into at most
// `target` parts; 1 for an empty span.
double nice_step(double span, int target);

struct TickRequest {
    Range range;
    double length_px = 0.0;
    double min_gap_px = 0.0;
    // Ticks are whole multiples of this, so that no two read alike. Zero allows any step.
    double unit = 0.0;
    // Ticks stay in phase with nice_step(span, major_divisions), where a grid draws its lines.
    int major_divisions = Y_MAJOR_DIVISIONS;
};

// The finest step whose ticks keep the gap.
double tick_step(const TickRequest& request);

// The multiples of `step` within the range widened by `epsilon`, ascending; at most 10,000.
std::vector<double> multiples_within(Range range, double step, double epsilon = 0.0);

} // namespace morvane::plot
