// Which kind of drawing each tool makes.
#pragma once

#include "chart/canvas/tool_mode.h"
#include "chart/drawings/model/shape_kind.h"

#include <optional>

namespace morvane::drawings {

// Nothing for the pointer and the crosshair.
std::optional<ShapeKind> kind_drawn_by(ToolMode tool);

} // namespace morvane::drawings
