/*
 * Maps plot points to scene pixels at each paint and leaves the drawing to `draw` in the
 * subclasses. The bounds come from the points' extent, widened by `reach`, which must cover all
 * that `draw` paints beyond them.
 */
#include "chart/plot/ui/point_items.h"

#include "chart/plot/geometry.h"

#include <QPainter>
#include <QPainterPath>

namespace morvane::plot {

void PointsItem::set_points(const QPolygonF& points) {
    _points = points;
    // Kept so that a change of mapping converts one rectangle, not the whole list.
    _extent = points.boundingRect();
    sync_geometry();
}

void PointsItem::set_brush(const QBrush& brush) {
    _brush = brush;
    update();
}

void PointsItem::sync_geometry() {
    set_bounds_within_area(_points.isEmpty() ? QRectF()
                                             : grown(to_scene(mapping(), _extent), reach()));
}

QPainterPath PointsItem::shape() const {
    return {};
}

void PointsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    clip_to_area(*painter);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen());
    painter->setBrush(_brush);
    draw(*painter, to_scene(mapping(), _points));
}

// A mitred corner sticks out further than the pen is wide.
double PolygonItem::reach() const {
    // A pen 2 px wide with a miter limit of 2 reaches 5 px.
    return stroke_width() * std::max(1.0, pen().miterLimit()) + 1.0;
}

void PolygonItem::draw(QPainter& painter, const QPolygonF& scene_points) {
    painter.drawPolygon(scene_points);
}

void DotsItem::draw(QPainter& painter, const QPolygonF& scene_points) {
    for (const QPointF& centre : scene_points) {
        // The bounds are cut to the data area, so they are widened again to keep dots that are
        // centred outside it but overlap its edge.
        if (grown(boundingRect(), reach()).contains(centre))
            painter.drawEllipse(centre, _diameter / 2.0, _diameter / 2.0);
    }
}

} // namespace morvane::plot
