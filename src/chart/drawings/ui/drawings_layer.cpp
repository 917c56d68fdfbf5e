#include "chart/drawings/ui/drawings_layer.h"

#include "chart/canvas/ui/chart_canvas.h"

namespace morvane::drawings {

DrawingsLayer::DrawingsLayer(ChartCanvas& canvas)
    : renderer(canvas, document),
      magnet(canvas),
      clipboard(canvas, document),
      keys(document, clipboard),
      drag(canvas, document, renderer, magnet),
      select(canvas, document, renderer),
      draft(canvas, document, magnet) {
    // An undo must never bring the drawings of the previous symbol onto this one.
    QObject::connect(&canvas, &ChartCanvas::context_set, &document,
                     &DrawingsDocument::clear_history);
}

} // namespace morvane::drawings
