/*
 * Writes a drawing as a fixed prefix followed by JSON that holds a version and the shape, and
 * reads it back by checking and cutting off that prefix before parsing.
 */
#include "chart/drawings/edit/clipboard_text.h"

#include "base/core/json.h"
#include "chart/drawings/model/shape_json.h"

namespace morvane::drawings {
namespace {

constexpr int CLIPBOARD_VERSION = 1;

} // namespace

Result<QString> drawing_clipboard_text(const DrawingShape& shape) {
    const Result<Json> json = shape_to_json(shape);
    if (!json)
        return std::unexpected(json.error());
    return QString(DRAWING_CLIPBOARD_PREFIX +
                   spaced_json_text({{"v", CLIPBOARD_VERSION}, {"shape", *json}}));
}

std::optional<DrawingShape> shape_from_clipboard_text(const QString& text, ShapeHome home) {
    const QLatin1StringView prefix(DRAWING_CLIPBOARD_PREFIX);
    // The prefix tells a drawing from other clipboard text, which is turned away before any
    // parsing.
    if (!text.startsWith(prefix))
        return std::nullopt;
    const Result<Json> json = parse_json_text(text.mid(prefix.size()));
    return json ? shape_from_json(field(*json, "shape"), home) : std::nullopt;
}

} // namespace morvane::drawings
