#include "chart/drawings/style/pens.h"

#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/line_styles.h"
#include "chart/drawings/style/style_policy.h"

#include <algorithm>

namespace morvane::drawings {
namespace {

constexpr int MAX_LINE_WIDTH = 32767; // The widest that QPen takes.

} // namespace

int shape_line_width(const DrawingShape& shape, bool selected) {
    const int stored = shape.style.get(keys::LINE_WIDTH);
    const int fallback = kind_spec(shape.kind).uses_common_tool_defaults ? 1 : 2;
    return std::clamp(stored != 0 ? stored : fallback, 1, MAX_LINE_WIDTH - 1) + (selected ? 1 : 0);
}

QPen shape_pen(const DrawingShape& shape, ThemeMode theme, bool selected) {
    const KindSpec& spec = kind_spec(shape.kind);
    const DrawingColors& colors = drawing_colors(theme);

    QPen pen(style_color(shape.style,
                         {keys::STROKE_COLOR, keys::COLOR, keys::PEN_COLOR, keys::MARKER_COLOR},
                         spec.uses_common_tool_defaults ? colors.stroke : colors.selection));
    pen.setWidth(shape_line_width(shape, selected));
    pen.setCosmetic(true);

    if (spec.quick.fill && !shape.style.get(keys::SHOW_BORDER, true)) {
        pen.setStyle(Qt::NoPen);
    } else if (DashPattern dash = style_dash(shape.style); !dash.isEmpty()) {
        // Qt would add the missing last gap itself, but warns about it.
        if (dash.size() % 2 != 0)
            dash.append(1.0);
        pen.setDashPattern(dash);
    }
    return pen;
}

QPen guide_pen(const DrawingShape& shape, ThemeMode theme, bool selected) {
    QPen pen = shape_pen(shape, theme, selected);
    const auto& visible_key = kind_spec(shape.kind).guide_visible_key;
    if (visible_key && !shape.style.get(*visible_key, true)) {
        pen.setColor(Qt::transparent);
        pen.setStyle(Qt::SolidLine);
    }
    return pen;
}

QBrush shape_fill_brush(const DrawingShape& shape, ThemeMode theme) {
    QColor color = style_color(shape.style, {keys::FILL_COLOR}, drawing_colors(theme).selection);
    color.setAlphaF(static_cast<float>(style_fill_opacity(shape.style)));
    return color;
}

} // namespace morvane::drawings
