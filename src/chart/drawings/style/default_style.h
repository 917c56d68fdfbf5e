// The style that a new drawing starts with.
#pragma once

#include "chart/drawings/model/shape_kind.h"
#include "chart/drawings/model/shape_style.h"
#include "chart/drawings/style/drawing_colors.h"

namespace morvane::drawings {

// The tool's built-in style for the theme, with the trader's last settings for it laid over. A
// label is never carried over to a new drawing.
ShapeStyle default_shape_style(ShapeKind kind, ThemeMode theme,
                               const ShapeStyle& last_settings = {});

} // namespace morvane::drawings
