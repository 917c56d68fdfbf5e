// The drawings of one symbol that were deleted in this run, whichever panel deleted them, and those
// of them that were brought back. Each chart's own undo steps are kept apart from this.
#pragma once

#include "chart/drawings/model/payload.h"

namespace morvane::drawings {

// How many deleted drawings of a symbol are kept, here and in the database.
inline constexpr int DRAWINGS_TRASH_LIMIT = 100;

// Holds each id once. The oldest drawing falls off when the stack is full.
class DrawingStack {
public:
    void push(const DrawingShape& shape);
    std::optional<DrawingShape> pop();

private:
    ShapeList _shapes;
};

struct DeletedDrawings {
    // A new deletion ends the chain of redos.
    void record(const ShapeList& deleted);

    DrawingStack undo;
    DrawingStack redo;
};

} // namespace morvane::drawings
