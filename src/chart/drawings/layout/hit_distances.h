// How far a point is from the outlines that drawings have, in scene pixels.
#pragma once

#include <QPointF>
#include <QRectF>
#include <optional>

namespace morvane::drawings {

inline constexpr double HIT_MARGIN_PX = 2.0;

// To the half-line that runs right from `start`.
double ray_hit_distance(QPointF point, QPointF start);

// Zero inside, and nothing farther out than the margin.
std::optional<double> rect_hit_distance(QPointF point, const QRectF& rect);
std::optional<double> ellipse_hit_distance(QPointF point, const QRectF& bounds);

} // namespace morvane::drawings
