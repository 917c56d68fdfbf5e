// Plain geometry behind placing, picking and dragging.
#pragma once

#include "chart/plot/mapping.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <optional>
#include <vector>

namespace morvane::plot {

QPolygonF to_scene(const Mapping& mapping, const QPolygonF& plot_points);
QRectF to_scene(const Mapping& mapping, const QRectF& plot_rect);

inline QRectF grown(const QRectF& rect, double margin) {
    return rect.adjusted(-margin, -margin, margin, margin);
}

double distance_to_segment(QPointF point, QPointF start, QPointF end);

// The index of the first vertex of the segment nearest to the point, if one lies within the
// tolerance. The earlier segment wins a tie.
std::optional<int> nearest_segment(const QPolygonF& vertices, QPointF point, double tolerance);

// The part of `offset` that keeps `moved` inside `bounds`. Along a side on which it cannot fit,
// it moves freely.
QPointF offset_within(const QRectF& moved, QPointF offset, const QRectF& bounds);

// Where labels `size` high, each wanted centred at one of `centres`, go so that no two overlap:
// one that overlaps no neighbour stays, and a crowded run of them is stacked around the middle of
// its wanted centres, in their order. The result is in the order of `centres`.
std::vector<double> spread_apart(const std::vector<double>& centres, double size);

} // namespace morvane::plot
