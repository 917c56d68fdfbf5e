/*
 * Computes the triangle at the end of an arrow's shaft, sized by the pen.
 */
#include "chart/drawings/layout/arrow_layout.h"

#include <algorithm>

namespace morvane::drawings {
namespace {

constexpr double MIN_SHAFT_PX = 1e-9;
constexpr double MIN_HEAD_LENGTH_PX = 14.0;
constexpr double MIN_HALF_WIDTH_PX = 5.0;
constexpr double HEAD_LENGTH_PER_PEN_WIDTH = 5.5;
constexpr double HALF_WIDTH_PER_PEN_WIDTH = 2.6;

} // namespace

QPolygonF arrow_head_polygon_points(const QLineF& shaft, double pen_width) {
    const QPointF tip = shaft.p2();
    // Guards the division by the length below. Written as a negation, it also catches a NaN
    // length.
    if (!(shaft.length() > MIN_SHAFT_PX))
        return QList{tip};

    // A pen of 1 gets the minimum 14 by 5; a pen of 4 gets 22 by 10.4.
    const double length = std::max(MIN_HEAD_LENGTH_PX, HEAD_LENGTH_PER_PEN_WIDTH * pen_width);
    const double half_width = std::max(MIN_HALF_WIDTH_PX, HALF_WIDTH_PER_PEN_WIDTH * pen_width);
    const QPointF along = (tip - shaft.p1()) / shaft.length();
    const QPointF across = QPointF(-along.y(), along.x()) * half_width;
    const QPointF base = tip - along * length;
    // The tip is repeated to close the outline.
    return QList{tip, base + across, base - across, tip};
}

} // namespace morvane::drawings
