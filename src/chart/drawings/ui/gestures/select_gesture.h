// A press selects the drawing under it, or clears the selection.
#pragma once

#include "chart/canvas/input_handler.h"

namespace morvane {
class ChartCanvas;
}

namespace morvane::drawings {

class DrawingRenderer;
class DrawingsDocument;

// It lets the press go on, so that the drawing, movable by then, can be dragged at once. Only one
// with Control that inserts a vertex into a path is taken.
class SelectGesture : public InputHandler {
public:
    SelectGesture(ChartCanvas& canvas, DrawingsDocument& document, const DrawingRenderer& renderer)
        : _canvas(canvas), _document(document), _renderer(renderer) {}

    bool press(const PointerEvent& event) override;
    bool context_menu(QPointF scene_pos) override;

private:
    ChartCanvas& _canvas;
    DrawingsDocument& _document;
    const DrawingRenderer& _renderer;
};

} // namespace morvane::drawings
