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

// Whether a stroke of `shown`, lines already cut to about what can show of them, is filled in
// one pass over its outline quicker than Qt strokes it. The one pass costs about the length of the
// lines; Qt's stroke walks all of them again for each few rows. Measured on hand-drawn lines zoomed
// far in, and on long lines across the plot, which Qt strokes quicker.
bool fills_quicker_than_qt(const QPainterPath& shown);

// The outline of a polyline under one pen, kept while the line only moves: Qt would outline it
// again for every frame of a pan, at more cost than filling it, and a line of thousands of
// corners takes it tens of milliseconds.
class KeptStroke {
public:
    // Whether the line is drawn by filling its outline.
    static bool fills(const QPen& with, const QPolygonF& line, const QRectF& area);
    // Whether the part of `line` in sight is, where the line reaches too far to be kept whole.
    static bool fills_cut(const QPen& with, const QPolygonF& line);
    // Draws `line` as the painter would draw it with `pen`. `area` is what can show of it.
    void stroke(QPainter& painter, const QPen& pen, const QPolygonF& line, const QRectF& area);

private:
    QPen _pen;
    // Less its first point.
    QPolygonF _shape;
    // Its figures, curves flattened.
    QList<QPolygonF> _figures;
};

} // namespace morvane::plot
