// Strokes lines that may reach far beyond the plot, cut to what can show of them first.
#pragma once

#include <QPen>
#include <QPolygonF>
#include <QRectF>

class QPainter;

namespace morvane::plot {

// Qt outlines a wide pen along the whole of a line before it clips, which takes seconds for a
// line a million pixels long. Draws `line` with the painter's pen as it would look inside `area`,
// dashes included.
void draw_polyline_within(QPainter& painter, const QPolygonF& line, const QRectF& area);

// What a figure stroked with `pen` may cover and still be given to Qt whole: far beyond `area`,
// so that a figure of the usual size is painted exactly as before.
QRectF uncut_reach(const QRectF& area, const QPen& pen);

} // namespace morvane::plot
