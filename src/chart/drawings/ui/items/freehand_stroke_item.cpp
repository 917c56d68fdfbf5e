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
    const std::pair<const QPen&, plot::KeptStroke&> layers[] = {
        {_selection_pen, _selection_outline}, {pen(), _outline}};
    for (const auto& [layer, outline] : layers) {
        if (layer.style() == Qt::NoPen)
            continue;
        QPen drawn = layer;
        if (drawn.widthF() <= WIDEST_PLAIN_JOIN_PX)
            drawn.setJoinStyle(Qt::BevelJoin);
        // A filled outline is covered once, even where the line crosses itself.
        if (plot::can_fill_covered(painter) &&
            plot::KeptStroke::fills(drawn, line, mapping().area)) {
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
