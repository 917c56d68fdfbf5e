// The drawings of free form, which are picked through their scene items alone.
#include "chart/drawings/kinds/kind_records.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/style_policy.h"

namespace morvane::drawings::kinds {
namespace {

// Builds the records of text, freehand strokes, paths and the fallback kind. Each record pairs a
// function for the default style with the settings that the floating panel offers. None sets
// `hit_distance` or `panel_bounds`, so code that uses those pointers must test them first. The
// colour key in `quick` has to be the one that the default style writes, or the panel would edit a
// colour other than the drawing's default one.
constexpr int TEXT_PANEL_GAP_PX = 20;
constexpr int MARKER_WIDTH_PX = 6;
constexpr int PEN_WIDTH_PX = 2;

ShapeStyle text_style(const DrawingColors& colors) {
    return ShapeStyle()
        .set(keys::TEXT_COLOR, colors.selection)
        .set(keys::FONT_SIZE, DEFAULT_FONT_SIZE)
        .set(keys::FONT_FAMILY, "")
        .set(keys::TEXT_ALIGN, "left")
        .set(keys::TEXT_VALIGN, "top")
        .set(keys::TEXT_DIRECTION, "auto");
}

// The marker and the pen keep their colours under separate keys, so a patch for one does not
// recolour the other.
ShapeStyle marker_style(const DrawingColors& colors) {
    return solid_stroke(keys::MARKER_COLOR, colors.accent, MARKER_WIDTH_PX);
}

ShapeStyle pen_style(const DrawingColors& colors) {
    return solid_stroke(keys::PEN_COLOR, colors.text, PEN_WIDTH_PX);
}

ShapeStyle path_style(const DrawingColors& colors) {
    return solid_stroke(keys::STROKE_COLOR, colors.stroke, 1);
}

ShapeStyle unknown_style(const DrawingColors& colors) {
    return solid_stroke(keys::STROKE_COLOR, colors.selection, PEN_WIDTH_PX);
}

} // namespace

// The panel offers no width or dash here, and its gap is 20 pixels in place of the default 10.
KindSpec text() {
    return {.name = "text",
            .title = "Text",
            .form = GeometryForm::Anchor,
            .default_style = text_style,
            .uses_common_tool_defaults = false,
            .quick = {.color_key = keys::TEXT_COLOR, .opacity = true, .properties = true},
            .panel_gap_px = TEXT_PANEL_GAP_PX};
}

// Opting out of the common tool defaults goes with having a width of its own, 6 pixels against the
// pen's 2.
KindSpec marker() {
    return {.name = "marker",
            .title = "Marker",
            .form = GeometryForm::PointList,
            .default_style = marker_style,
            .uses_common_tool_defaults = false,
            .quick = {.color_key = keys::MARKER_COLOR, .line_width = true, .opacity = true},
            .shares_panel_offset = true};
}

KindSpec pen() {
    return {.name = "pen",
            .title = "Pen",
            .form = GeometryForm::PointList,
            .default_style = pen_style,
            .uses_common_tool_defaults = false,
            .quick = {.color_key = keys::PEN_COLOR, .line_width = true, .opacity = true},
            .shares_panel_offset = true};
}

// Holds a point list like the strokes, but is styled as a line: it offers a dash, keeps the common
// tool defaults and does not share the panel offset.
KindSpec path() {
    return {.name = "path",
            .title = "Path",
            .form = GeometryForm::PointList,
            .default_style = path_style,
            .quick = line_capabilities()};
}

// Keeps the empty name and the form `None`. It is registered like the others, so looking up an
// unknown kind still gives a usable style and title.
KindSpec unknown() {
    return {.title = "Drawing",
            .default_style = unknown_style,
            .uses_common_tool_defaults = false,
            .quick = {.color_key = keys::STROKE_COLOR}};
}

} // namespace morvane::drawings::kinds
