/*
 * Builds a starting style from two layers, with remembered settings winning over the kind's
 * built-in values.
 */
#include "chart/drawings/style/default_style.h"

#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/style_keys.h"

namespace morvane::drawings {

ShapeStyle default_shape_style(ShapeKind kind, ThemeMode theme, const ShapeStyle& last_settings) {
    const ShapeStyle built_in = kind_spec(kind).default_style(drawing_colors(theme));
    // A null left in would take a built-in key away.
    ShapeStyle carried = last_settings.without_nulls();
    if (built_in.find(keys::TEXT))
        carried.remove(keys::TEXT);
    return built_in.merged(carried);
}

} // namespace morvane::drawings
