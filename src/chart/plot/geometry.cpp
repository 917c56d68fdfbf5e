#include "chart/plot/geometry.h"

#include <algorithm>
#include <cmath>

namespace morvane::plot {
namespace {

double clamp_if_possible(double value, double lowest, double highest) {
    return lowest <= highest ? std::clamp(value, lowest, highest) : value;
}

} // namespace

QPolygonF to_scene(const Mapping& mapping, const QPolygonF& plot_points) {
    QPolygonF points = plot_points;
    for (QPointF& point : points)
        point = mapping.to_scene(point);
    return points;
}

QRectF to_scene(const Mapping& mapping, const QRectF& plot_rect) {
    return QRectF(mapping.to_scene(plot_rect.topLeft()), mapping.to_scene(plot_rect.bottomRight()))
        .normalized();
}

double distance_to_segment(QPointF point, QPointF start, QPointF end) {
    const QPointF direction = end - start;
    const double length_squared = QPointF::dotProduct(direction, direction);
    const double along =
        length_squared > 0.0 ? QPointF::dotProduct(point - start, direction) / length_squared : 0.0;
    const QPointF apart = point - (start + std::clamp(along, 0.0, 1.0) * direction);
    return std::hypot(apart.x(), apart.y());
}

std::optional<int> nearest_segment(const QPolygonF& vertices, QPointF point, double tolerance) {
    std::optional<int> nearest;
    double nearest_distance = tolerance;
    for (int i = 0; i + 1 < vertices.size(); ++i) {
        const double distance = distance_to_segment(point, vertices[i], vertices[i + 1]);
        if (nearest ? distance < nearest_distance : distance <= tolerance) {
            nearest = i;
            nearest_distance = distance;
        }
    }
    return nearest;
}

QPointF offset_within(const QRectF& moved, QPointF offset, const QRectF& bounds) {
    return {
        clamp_if_possible(offset.x(), bounds.left() - moved.left(), bounds.right() - moved.right()),
        clamp_if_possible(offset.y(), bounds.top() - moved.top(),
                          bounds.bottom() - moved.bottom())};
}

} // namespace morvane::plot
