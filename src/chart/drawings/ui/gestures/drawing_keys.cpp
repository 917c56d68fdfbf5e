#include "chart/drawings/ui/gestures/drawing_keys.h"

#include "chart/drawings/edit/drawings_document.h"
#include "chart/drawings/ui/drawing_clipboard.h"

#include <QKeyEvent>

namespace morvane::drawings {

bool DrawingKeys::key_press(const QKeyEvent& event) {
    if (!event.modifiers().testFlag(Qt::ControlModifier))
        return false;
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_Z:
        shift ? _document.redo() : _document.undo();
        return true;
    case Qt::Key_Y:
        _document.redo();
        return true;
    case Qt::Key_C:
        return !shift && _clipboard.copy_selected_shape_to_clipboard();
    case Qt::Key_V:
        return !shift && _clipboard.paste_shape_from_clipboard();
    default:
        return false;
    }
}

} // namespace morvane::drawings
