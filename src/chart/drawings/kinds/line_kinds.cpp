// The drawings that are one straight line.
#include "chart/drawings/kinds/kind_records.h"
#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/layout/hit_distances.h"
#include "chart/drawings/model/shape.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/line_styles.h"

#include <cmath>

namespace morvane::drawings::kinds {
namespace {

// Builds the records of the kinds drawn as a single line, each with a style and a distance
// function suited to its geometry. The styles are layered: this bare stroke, then a dash and a
// label, then a centred label. The distances are in scene pixels, and the functions here reach the
// chart's scale through the frame they are given.
ShapeStyle bare_line(const DrawingColors& colors) {
    return solid_stroke(keys::STROKE_COLOR, colors.stroke, 1);
}

ShapeStyle labelled_line(const DrawingColors& colors) {
    ShapeStyle style = bare_line(colors);
    set_dash(style, {});
    // The label's keys are merged over the stroke's, which keep their values because the two sets
    // share no key.
    return style.merged(label_style(colors, "right"));
}

ShapeStyle centre_labelled_line(const DrawingColors& colors) {
    // Set last, so that it replaces the "right" that the labelled style has put there.
    return labelled_line(colors).set(keys::TEXT_ALIGN, "center");
}

// Only the height counts, since the line has no ends: a point 3 pixels above it is 3 away at any
// x.
std::optional<double> hline_distance(const DrawingShape& shape, const ChartFrame& frame,
                                     QPointF point) {
    return std::abs(point.y() - frame.pixels.scene_y(shape.price()));
}

// The time is turned into a plot position first and into pixels second, as the plot's x axis is
// not in raw time.
std::optional<double> vline_distance(const DrawingShape& shape, const ChartFrame& frame,
                                     QPointF point) {
    return std::abs(point.x() - frame.pixels.scene_x(frame.plot_x(shape.time())));
}

// Only the starting point is passed on. Moving the second end does not change where the ray can be
// hit.
std::optional<double> ray_distance(const DrawingShape& shape, const ChartFrame& frame,
                                   QPointF point) {
    return ray_hit_distance(point, frame.scene_point(shape.ends().first));
}

} // namespace

KindSpec hline() {
    return {.name = "hline",
            .title = "Horizontal Line",
            .form = GeometryForm::AtPrice,
            .default_style = labelled_line,
            .quick = with_dialog(line_capabilities()),
            .hit_distance = hline_distance};
}

KindSpec vline() {
    return {.name = "vline",
            .title = "Vertical Line",
            .form = GeometryForm::AtTime,
            .default_style = centre_labelled_line,
            .quick = with_dialog(line_capabilities()),
            .hit_distance = vline_distance};
}

// Being over the scene item is not enough to select this line, as the item covers more than the
// visible stroke. The distance to the segment is there to decide instead.
KindSpec trend() {
    return {.name = "trend",
            .title = "Trend Line",
            .form = GeometryForm::TwoPoints,
            .default_style = labelled_line,
            .quick = with_dialog(line_capabilities()),
            .hit_distance = segment_distance,
            .direct_hit_selects = false};
}

KindSpec ray() {
    return {.name = "ray",
            .title = "Ray",
            .form = GeometryForm::TwoPoints,
            .default_style = labelled_line,
            .quick = with_dialog(line_capabilities()),
            .hit_distance = ray_distance,
            .direct_hit_selects = false};
}

// Has neither a label nor a properties dialog, so it takes the bare style and the plain
// capabilities. Unlike the trend line it keeps `direct_hit_selects`, so a hit on its item counts.
KindSpec arrow() {
    return {.name = "arrow",
            .title = "Arrow",
            .form = GeometryForm::TwoPoints,
            .default_style = bare_line,
            .quick = line_capabilities(),
            .hit_distance = segment_distance};
}

// Styled like the arrow, but hit on its item does not select it; only the way it is picked
// differs.
KindSpec ruler() {
    return {.name = "ruler",
            .title = "Ruler",
            .form = GeometryForm::TwoPoints,
            .default_style = bare_line,
            .quick = line_capabilities(),
            .hit_distance = segment_distance,
            .direct_hit_selects = false};
}

} // namespace morvane::drawings::kinds
