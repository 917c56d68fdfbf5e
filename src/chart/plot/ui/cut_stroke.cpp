#include "chart/plot/ui/cut_stroke.h"

#include "chart/plot/geometry.h"

#include <QPainter>
#include <algorithm>

namespace morvane::plot {

QRectF uncut_reach(const QRectF& area, const QPen& pen) {
    // Beyond any cap or join the pen draws, so that cut ends stay out of sight.
    const double reach = std::max(1.0, pen.widthF()) * std::max(2.0, pen.miterLimit()) + 2.0;
    return grown(area, std::max(area.width(), area.height()) + reach);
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

} // namespace morvane::plot
