// Paints a large figure in a translucent colour, quickly.
#pragma once

#include <QColor>
#include <QRectF>
#include <functional>

class QPainter;

namespace morvane::plot {

// Qt hands every few rows of a translucent figure to its thread pool, which costs many times the
// painting. So `draw` paints it within `bounds` in the opaque colour that it is given, on a layer
// that is then blended in as a whole.
void paint_translucent(QPainter& painter, const QRectF& bounds, const QColor& color,
                       const std::function<void(QPainter&, const QColor& opaque)>& draw);

} // namespace morvane::plot
