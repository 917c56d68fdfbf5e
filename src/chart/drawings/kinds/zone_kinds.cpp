// The drawings that fill an area between two corners.
#include "chart/drawings/kinds/kind_records.h"
#include "chart/drawings/layout/hit_distances.h"
#include "chart/drawings/layout/zone_layout.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/plot/geometry.h"

namespace morvane::drawings::kinds {
namespace {

// Builds the records of the two filled kinds, which share a style, capabilities and panel
// placement. The box adds only the extension to one side. Hit tests and panel bounds start from
// the same displayed rectangle, so they stay in step when the layout changes. The two kinds part
// ways in the distance function, which treats that rectangle as a box or as the frame of an
// ellipse.
ShapeStyle zone_style(const DrawingColors& colors) {
    return ShapeStyle()
        .set(keys::STROKE_COLOR, colors.stroke)
        .set(keys::FILL_COLOR, colors.stroke)
        .set(keys::LINE_WIDTH, 1)
        .set(keys::OPACITY, 1.0)
        .set(keys::FILL_OPACITY, DEFAULT_FILL_OPACITY)
        .set(keys::SHOW_BORDER, true)
        .merged(label_style(colors, "center"))
        .set(keys::TEXT_PLACEMENT, "inside");
}

// Starts with no extension, written out as a value. The circle's style has no such key.
ShapeStyle box_style(const DrawingColors& colors) {
    return zone_style(colors).set(keys::EXTEND_SIDE, extend_side_name(ExtendSide::None));
}

QuickCapabilities zone_capabilities() {
    QuickCapabilities capabilities = with_dialog(line_capabilities());
    // Besides offering a second colour and a border switch, this redirects the panel's opacity
    // setting from the whole drawing to its fill. The style therefore carries both opacities.
    capabilities.fill = true;
    return capabilities;
}

QuickCapabilities box_capabilities() {
    QuickCapabilities capabilities = zone_capabilities();
    // Without this flag `quick_extend_side_update_plan` returns the empty update, which is what
    // happens for a circle.
    capabilities.extend_side = true;
    return capabilities;
}

// Works on the rectangle as displayed, not on the stored corners, and converts it to scene pixels
// for comparison with the pointer.
QRectF scene_rect(const DrawingShape& shape, const ChartFrame& frame) {
    return plot::to_scene(frame.pixels, zone_display_plot_rect(shape, frame));
}

std::optional<double> box_distance(const DrawingShape& shape, const ChartFrame& frame,
                                   QPointF point) {
    return rect_hit_distance(point, scene_rect(shape, frame));
}

// Measures against the ellipse inside the rectangle, because the rectangle's corners lie outside
// the visible shape.
std::optional<double> circle_distance(const DrawingShape& shape, const ChartFrame& frame,
                                      QPointF point) {
    return ellipse_hit_distance(point, scene_rect(shape, frame));
}

// The panel anchors are the midpoints of the upper and lower edges: a rectangle from x 40 to 100
// puts both at 70.
VerticalBounds zone_bounds(const DrawingShape& shape, const ChartFrame& frame) {
    return VerticalBounds::of(scene_rect(shape, frame));
}

} // namespace

// The item's area is no proof that the trader meant this box, so `direct_hit_selects` is off and
// `box_distance` is supplied for the choice.
KindSpec box() {
    return {.name = "box",
            .title = "Rectangle",
            .form = GeometryForm::TwoPoints,
            .default_style = box_style,
            .quick = box_capabilities(),
            .hit_distance = box_distance,
            .direct_hit_selects = false,
            .panel_bounds = zone_bounds};
}

KindSpec circle() {
    return {.name = "circle",
            .title = "Circle",
            .form = GeometryForm::TwoPoints,
            .default_style = zone_style,
            .quick = zone_capabilities(),
            .hit_distance = circle_distance,
            .direct_hit_selects = false,
            .panel_bounds = zone_bounds};
}

} // namespace morvane::drawings::kinds
