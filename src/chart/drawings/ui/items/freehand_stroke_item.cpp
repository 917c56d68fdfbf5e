#include "chart/drawings/ui/items/freehand_stroke_item.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/translucent.h"

#include <QPainter>

namespace morvane::drawings {
namespace {

constexpr double PICK_PADDING_PX = 8.0;
// Up to this width a round join cannot be told from a plain one, which costs far less.
constexpr double WIDEST_PLAIN_JOIN_PX = 3.0;
constexpr double DOT_LENGTH_PX = 0.01;

} // namespace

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
    for (const QPen& layer : {_selection_pen, pen()}) {
        if (layer.style() == Qt::NoPen)
            continue;
        plot::paint_translucent(painter, boundingRect(), layer.color(),
                                [&](QPainter& target, const QColor& color) {
                                    QPen opaque = layer;
                                    opaque.setColor(color);
                                    if (opaque.widthF() <= WIDEST_PLAIN_JOIN_PX)
                                        opaque.setJoinStyle(Qt::BevelJoin);
                                    target.setPen(opaque);
                                    target.drawPolyline(line);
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
