/*
 * Derives pens and brushes from a drawing's style, its kind and the theme. shape_line_width
 * supplies the width for outlines and freehand strokes alike, and style_color picks the colour.
 * The guide pen starts from the shape pen, and the selection pen takes its width from the freehand
 * pen, so a change to the base pen reaches the derived one.
 */
#include "chart/drawings/style/pens.h"

#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/line_styles.h"
#include "chart/drawings/style/style_policy.h"

#include <algorithm>

namespace morvane::drawings {
namespace {

// Far above what can be chosen. A curve thousands of pixels wide takes seconds to paint.
constexpr int MAX_LINE_WIDTH = 256;
constexpr int MIN_MARKER_WIDTH = 6;
// Out of 255, so a marker stroke is about 47% opaque and the chart shows through.
constexpr int MARKER_ALPHA = 120;
constexpr int STROKE_SELECTION_ALPHA = 170;
constexpr int STROKE_SELECTION_EXTRA_WIDTH = 2;

QPen round_pen(const QColor& color, int width) {
    return {color, static_cast<double>(width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin};
}

} // namespace

int shape_line_width(const DrawingShape& shape, bool selected) {
    const int stored = shape.style.get(keys::LINE_WIDTH);
    const int fallback = kind_spec(shape.kind).uses_common_tool_defaults ? 1 : 2;
    // A stored 0 means unset. The selection's extra pixel comes after the clamp, so it shows even
    // at the limit: 400 gives 256, or 257 when selected, and -3 gives 1 or 2.
    return std::clamp(stored != 0 ? stored : fallback, 1, MAX_LINE_WIDTH) + (selected ? 1 : 0);
}

QPen shape_pen(const DrawingShape& shape, ThemeMode theme, bool selected) {
    const KindSpec& spec = kind_spec(shape.kind);
    const DrawingColors& colors = drawing_colors(theme);

    QPen pen(style_color(shape.style,
                         {keys::STROKE_COLOR, keys::COLOR, keys::PEN_COLOR, keys::MARKER_COLOR},
                         spec.uses_common_tool_defaults ? colors.stroke : colors.selection));
    pen.setWidth(shape_line_width(shape, selected));
    pen.setCosmetic(true);

    // Only kinds with a fill can lose their border, as the others would have nothing left to see.
    // The dash is skipped then, because setDashPattern would replace NoPen with a custom dash
    // style.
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
        // Solid replaces a dash or NoPen from shape_pen, so the hidden guide has no gaps where it
        // could not be grabbed.
        pen.setStyle(Qt::SolidLine);
    }
    return pen;
}

QBrush shape_fill_brush(const DrawingShape& shape, ThemeMode theme) {
    QColor color = style_color(shape.style, {keys::FILL_COLOR}, drawing_colors(theme).selection);
    // Replaces whatever alpha the stored colour carries; the fill's transparency comes from the
    // opacity keys alone.
    color.setAlphaF(static_cast<float>(style_fill_opacity(shape.style)));
    return color;
}

QPen freehand_pen(const DrawingShape& shape, ThemeMode theme, bool selected) {
    const DrawingColors& colors = drawing_colors(theme);
    if (shape.kind != ShapeKind::Marker) {
        return round_pen(
            style_color(shape.style, {keys::PEN_COLOR, keys::STROKE_COLOR}, colors.text),
            shape_line_width(shape, selected));
    }
    QColor color =
        style_color(shape.style, {keys::MARKER_COLOR, keys::STROKE_COLOR}, colors.accent);
    color.setAlpha(MARKER_ALPHA);
    // The minimum grows with the selection too, so a thin marker still changes: a stored width of
    // 2 gives 6, or 7 when selected, while 10 gives 10 or 11.
    return round_pen(
        color, std::max(shape_line_width(shape, selected), MIN_MARKER_WIDTH + (selected ? 1 : 0)));
}

QPen freehand_selection_pen(const DrawingShape& shape, ThemeMode theme) {
    QColor color(drawing_colors(theme).selection);
    color.setAlpha(STROKE_SELECTION_ALPHA);
    // Measured from the selected stroke, so one unit shows on either side of it: a pen width of 2
    // is painted at 3 over a 5.
    return round_pen(color,
                     freehand_pen(shape, theme, true).width() + STROKE_SELECTION_EXTRA_WIDTH);
}

} // namespace morvane::drawings
