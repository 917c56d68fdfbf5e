#include "chart/drawings/ui/items/freehand_stroke_item.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/coverage_fill.h"
#include "chart/plot/ui/cut_stroke.h"
#include "chart/plot/ui/translucent.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <utility>

namespace morvane::drawings {
namespace {

constexpr double PICK_PADDING_PX = 8.0;
// Up to this width a round join cannot be told from a plain one, which costs far less.
constexpr double WIDEST_PLAIN_JOIN_PX = 3.0;
constexpr double DOT_LENGTH_PX = 0.01;
// Far below the 64th of a pixel that Qt rasterizes to, and far above rounding in the mapping.
constexpr double SAME_SHAPE_PX = 1e-9;

bool same_shape(const QPolygonF& one, const QPolygonF& other) {
    return one.size() == other.size() &&
           std::equal(one.begin(), one.end(), other.begin(), [](QPointF a, QPointF b) {
               return std::abs(a.x() - b.x()) <= SAME_SHAPE_PX &&
                      std::abs(a.y() - b.y()) <= SAME_SHAPE_PX;
           });
}

} // namespace

// Qt outlines a solid pen wider than a pixel by the same means and fills the outline; the fill is
// done here where it can be, in about half of Qt's time.
bool FreehandStrokeItem::Outline::fills(const QPen& with, const QPolygonF& line,
                                        const QRectF& area) {
    return line.size() >= 2 && line.constFirst() != line.constLast() && !with.isCosmetic() &&
           with.style() == Qt::SolidLine && with.widthF() > 1.0 &&
           plot::uncut_reach(area, with).contains(line.boundingRect());
}

// Thinner pens, and the caps that Qt adds to a line which ends where it began, are its own. At a
// deep zoom the line can reach a million pixels past the plot; only what shows is outlined then,
// anew at each frame, since the cut moves with the line.
void FreehandStrokeItem::Outline::stroke(QPainter& painter, const QPen& with, const QPolygonF& line,
                                         const QRectF& area) {
    if (!fills(with, line, area)) {
        painter.setPen(with);
        if (line.size() < 2 || plot::uncut_reach(area, with).contains(line.boundingRect()))
            painter.drawPolyline(line);
        else
            plot::draw_polyline_within(painter, line, area);
        return;
    }
    const QPointF origin = line.constFirst();
    const QPolygonF moved_shape = line.translated(-origin);
    if (with != pen || !same_shape(moved_shape, shape)) {
        QPainterPath centre;
        centre.addPolygon(moved_shape);
        pen = with;
        shape = moved_shape;
        figures = plot::polygons_of(QPainterPathStroker(with).createStroke(centre));
    }
    const QTransform kept = painter.transform();
    painter.translate(origin);
    plot::fill_covered(painter, figures, with.color());
    painter.setTransform(kept);
}

void FreehandStrokeItem::set_pens(const QPen& pen, const QPen& selection_pen) {
    _selection_pen = selection_pen;
    set_pen(pen);
    set_pick_band(pen.widthF() + PICK_PADDING_PX);
}

QPainterPath FreehandStrokeItem::shape() const {
    QPainterPath line;
    line.addPolygon(_scene_points());
    return band_around(line);
}

void FreehandStrokeItem::draw(QPainter& painter) {
    const QPolygonF line = _scene_points();
    const std::pair<const QPen&, Outline&> layers[] = {{_selection_pen, _selection_outline},
                                                       {pen(), _outline}};
    for (const auto& [layer, outline] : layers) {
        if (layer.style() == Qt::NoPen)
            continue;
        QPen drawn = layer;
        if (drawn.widthF() <= WIDEST_PLAIN_JOIN_PX)
            drawn.setJoinStyle(Qt::BevelJoin);
        // A filled outline is covered once, even where the line crosses itself.
        if (plot::can_fill_covered(painter) && Outline::fills(drawn, line, mapping().area)) {
            outline.stroke(painter, drawn, line, mapping().area);
            continue;
        }
        plot::paint_translucent(painter, boundingRect(), layer.color(),
                                [&](QPainter& target, const QColor& color) {
                                    QPen opaque = drawn;
                                    opaque.setColor(color);
                                    outline.stroke(target, opaque, line, mapping().area);
                                });
    }
}

// A line without any length would have no caps, and a click should leave a dot.
QPolygonF FreehandStrokeItem::_scene_points() const {
    QPolygonF line = plot::to_scene(mapping(), points());
    if (!line.isEmpty() && line.constFirst() == line.constLast())
        line.last().rx() += DOT_LENGTH_PX;
    return line;
}

} // namespace morvane::drawings
