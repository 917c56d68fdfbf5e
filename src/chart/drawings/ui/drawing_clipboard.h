// Copies the selected drawing to the system's clipboard, and pastes one from there.
#pragma once

#include "chart/drawings/model/shape.h"

#include <optional>

namespace morvane {
class ChartCanvas;
}

namespace morvane::drawings {

class DrawingsDocument;

class DrawingClipboard {
public:
    DrawingClipboard(const ChartCanvas& canvas, DrawingsDocument& document)
        : _canvas(canvas), _document(document) {}

    // Both tell whether there was a drawing to take.
    bool copy_selected_shape_to_clipboard();
    // While the clipboard holds none, the one last copied on this chart is pasted.
    bool paste_shape_from_clipboard();

private:
    const ChartCanvas& _canvas;
    DrawingsDocument& _document;
    std::optional<DrawingShape> _last_copied;
};

} // namespace morvane::drawings
