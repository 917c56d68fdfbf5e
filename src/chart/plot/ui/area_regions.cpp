/*
 * Rectangular and elliptical areas that are dragged by handles. An area is stored as two opposite
 * corners in plot units, and its grips are shares of the width and height, from which handle
 * positions are computed and by which a dragged handle finds the edges it moves. Both shapes are
 * mapped to the scene when drawn, and cut or pulled in near the visible plot so that a deep zoom
 * stays cheap.
 */
#include "chart/plot/ui/area_regions.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/coverage_fill.h"
#include "chart/plot/ui/cut_stroke.h"
#include "chart/plot/ui/device_pixels.h"
#include "chart/plot/ui/translucent.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace morvane::plot {
namespace {

constexpr std::array<QPointF, 8> CORNERS_AND_EDGES{
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}};
constexpr std::array<QPointF, 4> EDGES{{{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}};

// So that a press on the outer half of an outline still hits its area.
constexpr double OUTLINE_MARGIN_PX = 2.0;

// The lower x and y always come first, which `with_handle_at` relies on when it takes corner 0 for
// the low edges.
QPolygonF corners_of(const QRectF& rect) {
    const QRectF ordered = rect.normalized();
    return {ordered.topLeft(), ordered.bottomRight()};
}

// A share of 0.5 moves neither end, so a handle in the middle of an edge changes one axis only.
void move_edge(double grip, double position, double& low, double& high) {
    if (grip == 0.0)
        low = position;
    else if (grip == 1.0)
        high = position;
}

} // namespace

// A span does not own its points; the two shapes below pass constants that last as long as the
// program.
AreaRegion::AreaRegion(PlotWidget& plot, std::span<const QPointF> grips)
    : RegionItem(plot), _grips(grips) {}

void AreaRegion::set_rect(const QRectF& rect) {
    store_points(corners_of(rect));
}

void AreaRegion::set_fill(const QColor& color) {
    _fill = color;
    update();
}

QRectF AreaRegion::scene_rect() const {
    return to_scene(mapping(), rect());
}

QPolygonF AreaRegion::handle_points(const QPolygonF& corners) const {
    const QRectF area = corners.boundingRect();
    QPolygonF positions;
    // The grip (1, 0.5) on an area of 10 by 4 at the origin gives (10, 2).
    for (const QPointF grip : _grips)
        positions.append(area.topLeft() +
                         QPointF(grip.x() * area.width(), grip.y() * area.height()));
    return positions;
}

QPolygonF AreaRegion::with_handle_at(QPolygonF corners, int handle, QPointF position) const {
    const QPointF grip = _grips[static_cast<std::size_t>(handle)];
    move_edge(grip.x(), position.x(), corners[0].rx(), corners[1].rx());
    move_edge(grip.y(), position.y(), corners[0].ry(), corners[1].ry());
    // A handle dragged past the opposite edge leaves the corners out of order, and the bounding
    // rectangle sorts them: with x from 2 to 8, pulling the left handle to 10 gives 8 to 10.
    return corners_of(corners.boundingRect());
}

RectRegion::RectRegion(PlotWidget& plot, const QRectF& rect) : AreaRegion(plot, CORNERS_AND_EDGES) {
    set_rect(rect);
}

QPainterPath RectRegion::shape() const {
    QPainterPath path;
    path.addRect(grown(scene_rect(), OUTLINE_MARGIN_PX));
    return path;
}

void RectRegion::draw(QPainter& painter) {
    const DevicePixels device(painter);
    QPen pen = current_pen();
    const int width = device.thickness(pen.widthF());
    pen.setWidth(width);
    pen.setJoinStyle(Qt::MiterJoin);

    // Edges far out of sight are pulled in, or their dashes would be computed all the way.
    const QRectF near = grown(mapping().area, stroke_width() + 1.0);
    const QRectF whole = scene_rect();
    // Clamps the edge to the surroundings of the plot, then adds half the width to go from the
    // start of the stroke's band to its centre, where the pen runs.
    const auto edge = [&](double scene, double lowest, double highest) {
        return device.band_start(std::clamp(scene, lowest, highest), width) + width / 2.0;
    };
    const QRectF outline(QPointF(edge(whole.left(), near.left(), near.right()),
                                 edge(whole.top(), near.top(), near.bottom())),
                         QPointF(edge(whole.right(), near.left(), near.right()),
                                 edge(whole.bottom(), near.top(), near.bottom())));
    // Filled first, so that the outline is painted over the fill.
    device.fill(outline.toRect(), fill());
    // The stroke reaches half its width beyond `outline`, so growing by the full width covers it
    // with room to spare.
    device.for_each_exposed(grown(outline, width).toAlignedRect(), [&](const QRect&) {
        // Smoothing changes nothing on whole pixels, but it centres the stroke on its coordinates.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen);
        painter.drawRect(outline);
    });
}

EllipseRegion::EllipseRegion(PlotWidget& plot, const QRectF& rect) : AreaRegion(plot, EDGES) {
    set_rect(rect);
}

QPainterPath EllipseRegion::shape() const {
    QPainterPath path;
    path.addEllipse(grown(scene_rect(), OUTLINE_MARGIN_PX));
    return path;
}

// At a deep zoom the ellipse can be far larger than the plot, and Qt fills and outlines the whole
// of it.
void EllipseRegion::draw(QPainter& painter) {
    QPainterPath ellipse;
    ellipse.addEllipse(scene_rect());
    const QRectF near = uncut_reach(mapping().area, painter.pen());
    // Either way the figure is cut first, so the cost of filling follows the visible part and not
    // the size of the ellipse.
    if (can_fill_covered(painter)) {
        fill_covered(painter, polygons_of(filled_within(ellipse, near)), fill());
    } else {
        paint_translucent(painter, boundingRect(), fill(),
                          [&](QPainter& target, const QColor& color) {
                              target.fillPath(filled_within(ellipse, near), color);
                          });
    }
    // An ellipse that lies wholly near the plot is left to Qt as a true curve.
    if (near.contains(ellipse.controlPointRect())) {
        painter.drawEllipse(scene_rect());
        return;
    }
    // The outline is taken from the whole ellipse, not from the cut fill, whose edges along the
    // cut would be stroked as if they were part of it.
    for (const QPolygonF& outline : polygons_of(ellipse))
        draw_polyline_within(painter, outline, mapping().area);
}

} // namespace morvane::plot
