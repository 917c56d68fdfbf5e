#include "chart/plot/geometry.h"

#include <QLineF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace morvane::plot {
namespace {

double clamp_if_possible(double value, double lowest, double highest) {
    return lowest <= highest ? std::clamp(value, lowest, highest) : value;
}

// The part of the segment inside the rectangle, if any.
std::optional<QLineF> clipped(QLineF line, const QRectF& rect) {
    const QPointF start = line.p1();
    const QPointF step = line.p2() - start;
    double enter = 0.0;
    double leave = 1.0;
    // Each side: the step towards it and how far inside it the start lies.
    const std::array<std::pair<double, double>, 4> sides{{
        {-step.x(), start.x() - rect.left()},
        {step.x(), rect.right() - start.x()},
        {-step.y(), start.y() - rect.top()},
        {step.y(), rect.bottom() - start.y()},
    }};
    for (const auto& [towards, room] : sides) {
        if (!std::isfinite(towards) || !std::isfinite(room))
            return std::nullopt;
        if (towards == 0.0) {
            if (room < 0.0)
                return std::nullopt;
        } else if (towards < 0.0) {
            enter = std::max(enter, room / towards);
        } else {
            leave = std::min(leave, room / towards);
        }
    }
    if (enter > leave)
        return std::nullopt;
    return QLineF(start + enter * step, start + leave * step);
}

} // namespace

QPainterPath stroked_within(const QPainterPath& path, const QRectF& rect) {
    if (rect.contains(path.controlPointRect()))
        return path;
    QPainterPath visible;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        bool joined = false;
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            const std::optional<QLineF> part = clipped({polygon[i - 1], polygon[i]}, rect);
            if (!part) {
                joined = false;
                continue;
            }
            if (!joined || part->p1() != polygon[i - 1])
                visible.moveTo(part->p1());
            visible.lineTo(part->p2());
            joined = part->p2() == polygon[i];
        }
    }
    return visible;
}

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

std::vector<double> spread_apart(const std::vector<double>& centres, double size) {
    std::vector<std::size_t> order(centres.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return centres[i]; });

    // Runs of labels that touch, top to bottom, each centred on the mean of its wanted centres.
    struct Run {
        std::size_t first;
        std::size_t count;
        double sum;
        double top(double size) const {
            return sum / static_cast<double>(count) - static_cast<double>(count) * size / 2;
        }
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < order.size(); ++k) {
        runs.push_back({k, 1, centres[order[k]]});
        while (runs.size() > 1) {
            const Run& above = runs[runs.size() - 2];
            if (above.top(size) + static_cast<double>(above.count) * size <= runs.back().top(size))
                break;
            const Run last = runs.back();
            runs.pop_back();
            runs.back().count += last.count;
            runs.back().sum += last.sum;
        }
    }

    std::vector<double> placed(centres.size());
    for (const Run& run : runs) {
        for (std::size_t k = 0; k < run.count; ++k)
            placed[order[run.first + k]] =
                run.count == 1 ? centres[order[run.first]]
                               : run.top(size) + (static_cast<double>(k) + 0.5) * size;
    }
    return placed;
}

} // namespace morvane::plot
