// A drawing as plain text on the clipboard, so that it can be pasted into another chart.
#pragma once

#include "base/core/result.h"
#include "chart/drawings/model/shape.h"

#include <optional>

namespace morvane::drawings {

inline constexpr char DRAWING_CLIPBOARD_PREFIX[] = "qelma:drawing:";

Result<QString> drawing_clipboard_text(const DrawingShape& shape);
// Nothing for a text that is foreign or cut short.
std::optional<DrawingShape> shape_from_clipboard_text(const QString& text, ShapeHome home);

} // namespace morvane::drawings
