/*
 * Measures a point against a half-line, a rectangle or an ellipse; the two closed outlines take in
 * HIT_MARGIN_PX around them and give nothing farther out.
 */
#include "chart/drawings/layout/hit_distances.h"

#include "chart/plot/geometry.h"

#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

// Unlike QRectF::contains, this also holds on a rectangle without width or height.
bool covers(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() <= rect.right() && point.y() >= rect.top() &&
           point.y() <= rect.bottom();
}

} // namespace

double ray_hit_distance(QPointF point, QPointF start) {
    // Right of the start only the height counts: from a start of (10, 10), the point (50, 14) is 4
    // away and (7, 14) is 5.
    return std::hypot(std::min(point.x() - start.x(), 0.0), point.y() - start.y());
}

std::optional<double> rect_hit_distance(QPointF point, const QRectF& rect) {
    const QRectF box = rect.normalized();
    if (!covers(plot::grown(box, HIT_MARGIN_PX), point))
        return std::nullopt;
    if (covers(box, point))
        return 0.0;
    // The nearest of the lines through the four sides, at most the margin away.
    return std::min({std::abs(point.x() - box.left()), std::abs(point.x() - box.right()),
                     std::abs(point.y() - box.top()), std::abs(point.y() - box.bottom())});
}

std::optional<double> ellipse_hit_distance(QPointF point, const QRectF& bounds) {
    // Growing the box first also keeps the divisors below from being zero when the bounds are
    // flat.
    const QRectF box = plot::grown(bounds.normalized(), HIT_MARGIN_PX);
    const QPointF offset = point - box.center();
    if (std::hypot(offset.x() / (box.width() / 2.0), offset.y() / (box.height() / 2.0)) <= 1.0)
        return 0.0;
    return std::nullopt;
}

} // namespace morvane::drawings
