/*
 * Turns a visible range and a target count of divisions into the multiples of one round step; bars
 * and prices differ only in their smallest step and tolerance.
 */
#include "chart/overlays/grid_policy.h"

#include "chart/plot/ticks.h"

#include <algorithm>

namespace morvane {
namespace {

// A line that rounding has put just outside the range is still drawn.
constexpr double BAR_EPSILON = 1e-6;
constexpr double PRICE_EPSILON = 1e-9;

std::vector<double> grid_line_values(plot::Range range, int target, double minimum_step,
                                     double epsilon) {
    // The larger step wins: when bars are zoomed in so far that a step of 0.5 would suit, 1.0 is
    // used.
    const double step = std::max(minimum_step, plot::nice_step(range.span(), target));
    return plot::multiples_within(range, step, epsilon);
}

} // namespace

std::vector<double> vertical_grid_values(plot::Range bars) {
    return grid_line_values(bars, plot::X_MAJOR_DIVISIONS, 1.0, BAR_EPSILON);
}

std::vector<double> horizontal_grid_values(plot::Range prices, double price_step) {
    return grid_line_values(prices, plot::Y_MAJOR_DIVISIONS, price_step, PRICE_EPSILON);
}

} // namespace morvane
