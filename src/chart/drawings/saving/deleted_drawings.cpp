/*
 * Keeps deleted drawings with the latest on top, where pushing a known id again moves it up with
 * its newer content.
 */
#include "chart/drawings/saving/deleted_drawings.h"

namespace morvane::drawings {

void DrawingStack::push(const DrawingShape& shape) {
    _shapes.removeIf([&](const DrawingShape& other) { return other.id == shape.id; });
    _shapes.append(shape);
    if (_shapes.size() > DRAWINGS_TRASH_LIMIT)
        _shapes.removeFirst();
}

std::optional<DrawingShape> DrawingStack::pop() {
    if (_shapes.isEmpty())
        return std::nullopt;
    return _shapes.takeLast();
}

void DeletedDrawings::record(const ShapeList& deleted) {
    for (const DrawingShape& shape : deleted)
        undo.push(shape);
    // A deletion that removed nothing leaves the redos usable.
    if (!deleted.isEmpty())
        redo = {};
}

} // namespace morvane::drawings
