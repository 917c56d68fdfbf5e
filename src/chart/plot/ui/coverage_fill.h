// Fills a figure of many edges anti-aliased, at a fraction of what Qt's fill costs.
#pragma once

#include <QColor>
#include <QList>
#include <QPolygonF>

class QPainter;

namespace morvane::plot {

// Qt's anti-aliased fill works through a figure in bands of rows as small as its fixed memory
// allows, walking the whole outline again for each: a hand-drawn line six pixels wide and a
// hundred tall costs it about a million instructions, though it moves only by a fraction of a
// pixel from frame to frame. This works out how much of each pixel the figure covers in one pass
// over its edges, as Qt does, and blends the colour in by that share.
//
// `figures` are closed polygons in the painter's coordinates, filled by the non-zero rule. On a
// painter that it cannot serve (no smoothing, a turned or scaled device, a dense screen) the
// figures go to Qt.
void fill_covered(QPainter& painter, const QList<QPolygonF>& figures, const QColor& color);

// `fill_covered` keeps the memory of its largest figure on each thread, since fresh memory costs
// the system's time for every page of it. This gives the calling thread's back, as the window
// does when it closes: a window as large as the screen keeps some 16 MB.
void release_fill_memory();

// Whether `fill_covered` fills on this painter itself. It fills a figure once, however its parts
// overlap, so that a translucent colour needs no layer of its own then.
bool can_fill_covered(const QPainter& painter);

// While one lives, every figure goes to Qt, to compare the two.
class QtFillsOnly {
public:
    QtFillsOnly();
    ~QtFillsOnly();
    QtFillsOnly(const QtFillsOnly&) = delete;
    QtFillsOnly& operator=(const QtFillsOnly&) = delete;
};

} // namespace morvane::plot
