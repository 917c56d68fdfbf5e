// Plain geometry behind placing, picking and dragging.
#pragma once

#include "chart/plot/mapping.h"

#include <QPainterPath>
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

// What of `path` a stroke needs to show inside `rect`, which must hold the pen's reach past what
// is shown: the path itself if it lies inside, else its lines cut at the edges, with curves
// flattened. Qt's stroker takes seconds over a long line whose ends lie far outside the device.
// A cut adds line ends, so only a pen with round caps and joins looks the same.
QPainterPath stroked_within(const QPainterPath& path, const QRectF& rect);

// A run of a polyline that lies inside a rectangle, and how far along the polyline it starts: a
// dashed pen that starts its pattern there dashes the run as it would the whole line.
struct PolylinePiece {
    QPolygonF points;
    double start_length = 0.0;
};
// The polyline itself, starting at 0, if it lies inside `rect`.
std::vector<PolylinePiece> pieces_within(const QPolygonF& polyline, const QRectF& rect);

// The figures of `path` as polygons, its curves flattened as finely as Qt paints them.
QList<QPolygonF> polygons_of(const QPainterPath& path);

// What of a filled `path` shows inside `rect`: the path itself if it lies inside, else each of its
// figures, flattened, cut along the edges of `rect`. Qt fills a figure far larger than the device
// row by row over all of its height.
QPainterPath filled_within(const QPainterPath& path, const QRectF& rect);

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
