// Strokes lines that may reach far beyond the plot, cut to what can show of them first.
#pragma once

#include <QList>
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

// The outline of a polyline under one pen, kept while the line only moves: Qt would outline it
// again for every frame of a pan, at more cost than filling it, and a line of thousands of
// corners takes it tens of milliseconds.
class KeptStroke {
public:
    // Whether the line is drawn by filling its outline.
    static bool fills(const QPen& with, const QPolygonF& line, const QRectF& area);
    // Draws `line` as the painter would draw it with `with`. `area` is what can show of it.
    void stroke(QPainter& painter, const QPen& with, const QPolygonF& line, const QRectF& area);

private:
    QPen _pen;
    // Less its first point.
    QPolygonF _shape;
    // Its figures, curves flattened.
    QList<QPolygonF> _figures;
};

} // namespace morvane::plot
