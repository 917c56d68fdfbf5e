/*
 * Holds the style, capability and hit-testing pieces from which the kind records are put together.
 * Each style or capability function returns a fresh value, so a record can extend or override it
 * without touching another's.
 */
#include "chart/drawings/kinds/kind_records.h"

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/plot/geometry.h"

namespace morvane::drawings::kinds {

ShapeStyle solid_stroke(StyleKey<QString> color_key, const QString& color, int width) {
    return ShapeStyle().set(color_key, color).set(keys::LINE_WIDTH, width).set(keys::OPACITY, 1.0);
}

// Only the horizontal alignment varies between callers; the vertical one starts as "middle".
ShapeStyle label_style(const DrawingColors& colors, const QString& alignment) {
    return ShapeStyle()
        .set(keys::TEXT, "")
        .set(keys::TEXT_COLOR, colors.text)
        .set(keys::FONT_SIZE, DEFAULT_FONT_SIZE)
        .set(keys::FONT_FAMILY, "")
        .set(keys::TEXT_ALIGN, alignment)
        .set(keys::TEXT_VALIGN, "middle");
}

QuickCapabilities line_capabilities() {
    return {.color_key = keys::STROKE_COLOR, .line_width = true, .dash = true, .opacity = true};
}

QuickCapabilities with_dialog(QuickCapabilities capabilities) {
    capabilities.properties = true;
    return capabilities;
}

// Gives a distance for every point and applies no cut-off. The optional result is there to fit
// `KindSpec::hit_distance`. The shape must have two ends.
std::optional<double> segment_distance(const DrawingShape& shape, const ChartFrame& frame,
                                       QPointF point) {
    const TwoPoints ends = shape.ends();
    return plot::distance_to_segment(point, frame.scene_point(ends.first),
                                     frame.scene_point(ends.second));
}

} // namespace morvane::drawings::kinds
