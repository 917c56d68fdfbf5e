// The times and prices within which a drawing can show, so that those far out of sight cost
// nothing.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/shape.h"

namespace morvane::drawings {

// It is kept in times, not in bars, so it holds whatever is loaded.
struct Reach {
    plot::Range times;
    plot::Range prices;

    bool meets(const Reach& other) const {
        return times.low <= other.times.high && other.times.low <= times.high &&
               prices.low <= other.prices.high && other.prices.low <= prices.high;
    }
};

Reach drawing_reach(const DrawingShape& shape);
// What is in sight, and so many times as much again on every side.
Reach view_reach(const ChartFrame& frame, double margin_in_views);

} // namespace morvane::drawings
