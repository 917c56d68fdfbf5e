/*
 * Copies the selected drawing as text to the system clipboard and pastes it into the canvas's
 * document, with a private copy as the fallback.
 */
#include "chart/drawings/ui/drawing_clipboard.h"

#include "chart/drawings/edit/clipboard_text.h"
#include "chart/drawings/edit/drawings_document.h"
#include "chart/drawings/edit/duplicate_policy.h"
#include "chart/drawings/ui/canvas_frame.h"

#include <QClipboard>
#include <QGuiApplication>

namespace morvane::drawings {

bool DrawingClipboard::copy_selected_shape_to_clipboard() {
    const DrawingShape* shape = _document.selected_shape();
    if (!shape || !is_copyable_drawing_shape(*shape))
        return false;
    const Result<QString> text = drawing_clipboard_text(*shape);
    if (!text)
        return false;

    // Set only once the text exists, so a failed copy leaves the earlier one pasteable.
    _last_copied = *shape;
    QGuiApplication::clipboard()->setText(*text);
    return true;
}

bool DrawingClipboard::paste_shape_from_clipboard() {
    const ShapeHome home = home_of(_canvas);
    std::optional<DrawingShape> source =
        shape_from_clipboard_text(QGuiApplication::clipboard()->text(), home);
    // Other text on the clipboard does not block pasting the last copied drawing.
    if (!source)
        source = _last_copied;
    if (!source || !is_copyable_drawing_shape(*source))
        return false;

    // The canvas's own home is used, whichever chart the source came from.
    _document.append_shape(
        clone_shape_with_offsets(*source, home, drawing_copy_offsets(frame_of(_canvas))));
    return true;
}

} // namespace morvane::drawings
