// The keys that undo, redo, copy and paste drawings.
#pragma once

#include "chart/canvas/input_handler.h"

namespace morvane::drawings {

class DrawingClipboard;
class DrawingsDocument;

class DrawingKeys : public InputHandler {
public:
    DrawingKeys(DrawingsDocument& document, DrawingClipboard& clipboard)
        : _document(document), _clipboard(clipboard) {}

    bool key_press(const QKeyEvent& event) override;

private:
    DrawingsDocument& _document;
    DrawingClipboard& _clipboard;
};

} // namespace morvane::drawings
