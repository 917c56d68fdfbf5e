// The head of an arrow, which keeps its size on screen at every zoom.
#pragma once

#include <QLineF>
#include <QPolygonF>

namespace morvane::drawings {

// For a shaft in scene pixels: the closed triangle tip, left, right, tip. A shaft without length
// has no direction, and gives its tip alone.
QPolygonF arrow_head_polygon_points(const QLineF& shaft, double pen_width);

} // namespace morvane::drawings
