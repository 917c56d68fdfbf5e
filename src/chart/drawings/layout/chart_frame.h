// What measuring a drawing needs to know of its chart at one moment. It refers to the chart's bars,
// so take a new one for each event and never keep it.
#pragma once

#include "chart/drawings/model/geometry.h"
#include "chart/plot/mapping.h"
#include "chart/series/time_index.h"

#include <QLineF>

namespace morvane::drawings {

inline constexpr double BAR_STEP = 1.0; // From one bar to the next, in plot units.
inline constexpr double DEFAULT_PRICE_STEP = 0.01;

// A symbol's minimum move, or a usable one for a symbol that has none.
constexpr double price_step(double price_min_move) {
    return price_min_move > 0.0 ? price_min_move : DEFAULT_PRICE_STEP;
}

struct ChartFrame {
    TimeIndex times;
    plot::Mapping pixels;
    double price_min_move = DEFAULT_PRICE_STEP;
    EpochSeconds timeframe_seconds = SECONDS_PER_MINUTE;

    double plot_x(EpochSeconds time) const {
        return times.plot_x_for_time(static_cast<double>(time));
    }
    QPointF plot_point(Anchor anchor) const { return {plot_x(anchor.time), anchor.price}; }
    QPointF plot_point(StrokePoint point) const {
        return {times.plot_x_for_time(point.time), point.price};
    }
    QLineF plot_line(TwoPoints ends) const {
        return {plot_point(ends.first), plot_point(ends.second)};
    }

    QPointF scene_point(Anchor anchor) const { return pixels.to_scene(plot_point(anchor)); }

    // An anchor lands on the nearest bar; a stroke point stays where it is.
    Anchor anchor_at(QPointF plot) const { return {times.time_for_plot_x(plot.x()), plot.y()}; }
    StrokePoint stroke_point_at(QPointF plot) const {
        return {times.time_value_for_plot_x(plot.x()), plot.y()};
    }
};

} // namespace morvane::drawings
