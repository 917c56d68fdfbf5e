#include "chart/plot/ui/cut_stroke.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/coverage_fill.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

namespace morvane::plot {
namespace {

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

QRectF uncut_reach(const QRectF& area, const QPen& pen) {
    // Beyond any cap or join the pen draws, so that cut ends stay out of sight.
    const double reach = std::max(1.0, pen.widthF()) * std::max(2.0, pen.miterLimit()) + 2.0;
    return grown(area, std::max(area.width(), area.height()) + reach);
}

bool fills_quicker_than_qt(const QPainterPath& shown) {
    // Twice the one pass's cost for a pixel of line is Qt's for each line and row.
    constexpr double QT_COST_PER_LINE_ROW = 2.0;
    double length = 0.0;
    int lines = 0;
    for (int i = 1; i < shown.elementCount(); ++i) {
        const QPainterPath::Element to = shown.elementAt(i);
        if (to.isMoveTo())
            continue;
        ++lines;
        length += QLineF(shown.elementAt(i - 1), to).length();
    }
    return length < QT_COST_PER_LINE_ROW * lines * shown.controlPointRect().height();
}

void draw_polyline_within(QPainter& painter, const QPolygonF& line, const QRectF& area) {
    const QPen pen = painter.pen();
    const double width = std::max(1.0, pen.widthF());
    const std::vector<PolylinePiece> pieces = pieces_within(line, uncut_reach(area, pen));
    const bool dashed = pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen;
    for (const PolylinePiece& piece : pieces) {
        if (dashed && piece.start_length != 0.0) {
            // Qt measures a pattern and its offset in pen widths.
            QPen resumed = pen;
            resumed.setDashOffset(pen.dashOffset() + piece.start_length / width);
            painter.setPen(resumed);
        }
        painter.drawPolyline(piece.points);
    }
    painter.setPen(pen);
}

// Qt outlines a solid pen wider than a pixel by the same means and fills the outline; the fill is
// done here where it can be, in about half of Qt's time.
bool KeptStroke::fills(const QPen& with, const QPolygonF& line, const QRectF& area) {
    return fills_cut(with, line) && uncut_reach(area, with).contains(line.boundingRect());
}

bool KeptStroke::fills_cut(const QPen& with, const QPolygonF& line) {
    return line.size() >= 2 && line.constFirst() != line.constLast() && !with.isCosmetic() &&
           with.style() == Qt::SolidLine && with.widthF() > 1.0;
}

// Thinner pens, cosmetic ones on a turned or scaled painter, and the caps that Qt adds to a line
// which ends where it began, are its own. At a deep zoom the line can reach a million pixels past
// the plot; only what shows is outlined then, and filled as here, anew at each frame, since the cut
// moves with the line.
void KeptStroke::stroke(QPainter& painter, const QPen& pen, const QPolygonF& line,
                        const QRectF& area) {
    // On a painter that only moves, a cosmetic pen is as wide as the same pen in the painter's own
    // units, and is outlined as that one: a path clicked across the plot crosses it a hundred times
    // in as many corners, which Qt's stroke walks again for each few rows.
    QPen with = pen;
    if (with.isCosmetic() && painter.deviceTransform().type() <= QTransform::TxTranslate)
        with.setCosmetic(false);
    if (!fills(with, line, area)) {
        painter.setPen(pen);
        if (line.size() < 2 || uncut_reach(area, with).contains(line.boundingRect())) {
            painter.drawPolyline(line);
            return;
        }
        // What is in sight of a hand-drawn line zoomed far in can still cross the plot hundreds
        // of times. Cut ends lie past the reach of any cap or join.
        QPainterPath shown;
        if (fills_cut(with, line)) {
            const double reach = std::max(1.0, with.widthF()) * std::max(2.0, with.miterLimit());
            for (const PolylinePiece& piece : pieces_within(line, grown(area, reach + 2.0)))
                shown.addPolygon(piece.points);
        }
        if (fills_quicker_than_qt(shown))
            fill_covered(painter, polygons_of(QPainterPathStroker(with).createStroke(shown)),
                         with.color());
        else
            draw_polyline_within(painter, line, area);
        return;
    }
    const QPointF origin = line.constFirst();
    const QPolygonF moved_shape = line.translated(-origin);
    if (with != _pen || !same_shape(moved_shape, _shape)) {
        QPainterPath centre;
        centre.addPolygon(moved_shape);
        _pen = with;
        _shape = moved_shape;
        _figures = polygons_of(QPainterPathStroker(with).createStroke(centre));
    }
    const QTransform kept = painter.transform();
    painter.translate(origin);
    fill_covered(painter, _figures, with.color());
    painter.setTransform(kept);
}

} // namespace morvane::plot
