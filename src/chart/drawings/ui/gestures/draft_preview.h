// How a drawing looks while it is being drawn.
#pragma once

#include "chart/drawings/ui/items/shape_preview.h"

namespace morvane::drawings {

// Strokes, paths and levels show as they will be; the rest is a dashed outline.
class DraftPreview {
public:
    explicit DraftPreview(ChartCanvas& canvas)
        : _canvas(canvas), _drawing(canvas), _first_vertex(canvas) {}

    void show(const DrawingShape& draft);
    void clear();

private:
    void _mark_first_vertex(const DrawingShape& path);
    DrawingShape _dashed_outline(DrawingShape draft) const;

    ChartCanvas& _canvas;
    ShapePreview _drawing;
    ShapePreview _first_vertex;
};

} // namespace morvane::drawings
