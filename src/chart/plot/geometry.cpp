/*
 * Cuts paths and polylines to a rectangle, maps points to the scene, measures distances for
 * picking and stacks labels. Open lines are cut segment by segment with `clipped`, which leaves
 * gaps; filled figures are cut one side at a time with `kept_side`, which closes them along the
 * rectangle. Curves are flattened to polygons before either cut. Whatever already lies inside the
 * rectangle is returned uncut, curves included. No function keeps state between calls.
 */
#include "chart/plot/geometry.h"

#include <QLineF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace morvane::plot {
namespace {

// std::clamp is undefined when its lower bound exceeds the upper one, as happens here when the
// moved rectangle is larger than its bounds.
double clamp_if_possible(double value, double lowest, double highest) {
    return lowest <= highest ? std::clamp(value, lowest, highest) : value;
}

// The part of the segment inside the rectangle, if any.
std::optional<QLineF> clipped(QLineF line, const QRectF& rect) {
    const QPointF start = line.p1();
    const QPointF step = line.p2() - start;
    // Both are shares of the segment, 0 at its start and 1 at its end. From (-10, 5) to (10, 5) in
    // a rectangle of x 0 to 5 and y 0 to 10, the left side gives enter = -10 / -20 = 0.5 and the
    // right side leave = 15 / 20 = 0.75, so the part runs from x = 0 to x = 5.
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
        // An infinite or NaN coordinate gives no usable share, so the whole segment is dropped.
        if (!std::isfinite(towards) || !std::isfinite(room))
            return std::nullopt;
        // Parallel to this side there is no crossing to divide for: the segment lies wholly on one
        // side of it, and one on the edge itself counts as inside.
        if (towards == 0.0) {
            if (room < 0.0)
                return std::nullopt;
        } else if (towards < 0.0) {
            enter = std::max(enter, room / towards);
        } else {
            leave = std::min(leave, room / towards);
        }
    }
    // The segment passes one side outwards before it has passed another inwards, so it misses the
    // rectangle. Equal shares, as at a touched corner, still give a segment of no length.
    if (enter > leave)
        return std::nullopt;
    return QLineF(start + enter * step, start + leave * step);
}

// Keeps the part of a closed figure on one side of a line along an axis: `inside` tells a point
// on the kept side, `crossing` where an edge meets the line.
template <class Inside, class Crossing>
QPolygonF kept_side(const QPolygonF& figure, Inside inside, Crossing crossing) {
    QPolygonF kept;
    if (figure.isEmpty())
        return kept;
    // Starting from the last point makes the first step test the closing edge, which is not listed
    // as a pair of its own.
    QPointF previous = figure.constLast();
    bool previous_inside = inside(previous);
    for (const QPointF point : figure) {
        const bool point_inside = inside(point);
        // The crossing goes in before the point, which keeps the points in order along the
        // outline.
        if (point_inside != previous_inside)
            kept.append(crossing(previous, point));
        if (point_inside)
            kept.append(point);
        previous = point;
        previous_inside = point_inside;
    }
    return kept;
}

QPolygonF figure_within(QPolygonF figure, const QRectF& rect) {
    // The division is by a nonzero difference, since `kept_side` asks for a crossing only between
    // points on different sides of the line. Taking `x` as given puts the new point exactly on the
    // edge.
    const auto at_x = [](double x) {
        return [x](QPointF from, QPointF to) {
            return QPointF(x,
                           from.y() + (x - from.x()) / (to.x() - from.x()) * (to.y() - from.y()));
        };
    };
    const auto at_y = [](double y) {
        return [y](QPointF from, QPointF to) {
            return QPointF(from.x() + (y - from.y()) / (to.y() - from.y()) * (to.x() - from.x()),
                           y);
        };
    };
    // Each pass cuts what the one before has left. A hollow figure that falls into several parts
    // stays one polygon, its parts linked along the edge; that encloses no area, so it suits
    // filling but not outlining.
    figure = kept_side(figure, [&](QPointF p) { return p.x() >= rect.left(); }, at_x(rect.left()));
    figure =
        kept_side(figure, [&](QPointF p) { return p.x() <= rect.right(); }, at_x(rect.right()));
    figure = kept_side(figure, [&](QPointF p) { return p.y() >= rect.top(); }, at_y(rect.top()));
    return kept_side(
        figure, [&](QPointF p) { return p.y() <= rect.bottom(); }, at_y(rect.bottom()));
}

// Qt flattens a curve to half a pixel here; it fills and strokes one more finely.
constexpr double FINER_CURVES = 4.0;

QList<QPolygonF> finely_flattened(const QPainterPath& path) {
    QList<QPolygonF> polygons =
        path.toSubpathPolygons(QTransform::fromScale(FINER_CURVES, FINER_CURVES));
    // Scaling back shrinks the error too: half a pixel at four times the size becomes an eighth.
    const QTransform back = QTransform::fromScale(1.0 / FINER_CURVES, 1.0 / FINER_CURVES);
    for (QPolygonF& polygon : polygons)
        polygon = back.map(polygon);
    return polygons;
}

} // namespace

QList<QPolygonF> polygons_of(const QPainterPath& path) {
    return finely_flattened(path);
}

std::vector<PolylinePiece> pieces_within(const QPolygonF& polyline, const QRectF& rect) {
    if (rect.contains(polyline.boundingRect()))
        return {{polyline, 0.0}};
    std::vector<PolylinePiece> pieces;
    double length = 0.0;
    bool joined = false;
    for (qsizetype i = 1; i < polyline.size(); ++i) {
        const QLineF whole(polyline[i - 1], polyline[i]);
        const std::optional<QLineF> part = clipped(whole, rect);
        if (part) {
            // A piece continues only if the last segment ended uncut and this one starts uncut;
            // QPointF compares approximately, so rounding in the cut does not split it. With x 0,
            // 10, 30 on a level line and a rectangle from 5 to 20, one piece 5, 10, 20 starts at
            // length 5.
            if (!joined || part->p1() != whole.p1())
                pieces.push_back({{part->p1()}, length + QLineF(whole.p1(), part->p1()).length()});
            pieces.back().points.append(part->p2());
            joined = part->p2() == whole.p2();
        } else {
            joined = false;
        }
        // Hidden segments count as well, or the dashes of later pieces would shift.
        length += whole.length();
    }
    return pieces;
}

QPainterPath filled_within(const QPainterPath& path, const QRectF& rect) {
    if (rect.contains(path.controlPointRect()))
        return path;
    QPainterPath visible;
    // A new path fills by the odd-even rule, so without this a path with the winding rule could
    // gain holes.
    visible.setFillRule(path.fillRule());
    for (const QPolygonF& figure : finely_flattened(path)) {
        const QPolygonF kept = figure_within(figure, rect);
        // Fewer than three points enclose nothing.
        if (kept.size() > 2)
            visible.addPolygon(kept);
    }
    return visible;
}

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
            // Moving only after a gap keeps consecutive segments in one subpath, so the pen joins
            // them instead of ending and starting anew.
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
    // The y axis is turned over, so the mapped corners give a negative height until they are
    // normalized.
    return QRectF(mapping.to_scene(plot_rect.topLeft()), mapping.to_scene(plot_rect.bottomRight()))
        .normalized();
}

double distance_to_segment(QPointF point, QPointF start, QPointF end) {
    const QPointF direction = end - start;
    const double length_squared = QPointF::dotProduct(direction, direction);
    // The point's projection as a share of the segment, clamped below so that beyond an end the
    // distance is to that end: for (0, 0) to (10, 0) and the point (13, 4) it is 1.3, cut to 1,
    // and the distance is 5. A segment of no length counts as its start point.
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
        // The first hit may lie exactly at the tolerance; a later one must be strictly nearer.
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
    // Stable, so that labels with equal centres keep the order they came in.
    std::ranges::stable_sort(order, {}, [&](std::size_t i) { return centres[i]; });

    // Runs of labels that touch, top to bottom, each centred on the mean of its wanted centres.
    struct Run {
        // A position in `order`, not in `centres`.
        std::size_t first;
        std::size_t count;
        double sum;
        double top(double size) const {
            return sum / static_cast<double>(count) - static_cast<double>(count) * size / 2;
        }
    };
    std::vector<Run> runs;
    // Centres 10, 12 and 40 with size 10: the second label's top, 7, is above the first's bottom,
    // 15, so they merge into a run with mean 11 and top 1. The third, with top 35, is clear of its
    // bottom at 21. The result is 6, 16, 40.
    for (std::size_t k = 0; k < order.size(); ++k) {
        runs.push_back({k, 1, centres[order[k]]});
        // A merged run has a new top and may now reach the run above it, so the test repeats until
        // there is a gap or one run is left.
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
        // A label alone gets its wanted centre back unrounded.
        for (std::size_t k = 0; k < run.count; ++k)
            placed[order[run.first + k]] =
                run.count == 1 ? centres[order[run.first]]
                               : run.top(size) + (static_cast<double>(k) + 0.5) * size;
    }
    return placed;
}

} // namespace morvane::plot
