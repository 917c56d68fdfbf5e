// How a restyle of the selected drawing becomes its next shape.
#pragma once

#include "chart/drawings/model/shape.h"
#include "chart/drawings/style/line_styles.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/drawings/templates/drawing_template.h"

#include <optional>

namespace morvane::drawings {

// What starting or ending a box's extension does to its times.
struct BoxTimesPatch {
    TwoPoints ends;
    std::optional<BoxBaseTimes> base;
};

// What is absent stays as it is, so the empty update changes nothing.
struct ShapeUpdate {
    std::optional<ShapeStyle> style_patch; // A null in it removes that key.
    bool replace_style = false;            // The patch is the whole new style.
    std::optional<QString> text;           // Of a text drawing.
    std::optional<BoxTimesPatch> box_times;
    std::optional<TemplateId> selected_template_id;
};

enum class UpdateAction {
    Skip,
    RefreshOnly, // The drawing stays, but a template was picked for it.
    Changed,
};

struct ShapeUpdatePlan {
    UpdateAction action = UpdateAction::Skip;
    DrawingShape next_shape;
    TemplateId template_id = DEFAULT_TEMPLATE_ID; // The one that the drawing carries from now on.
};

// An automatic risk/reward box is never restyled.
ShapeUpdatePlan selected_shape_update_plan(const DrawingShape& shape, const ShapeUpdate& update,
                                           TemplateId stored_template_id, double price_min_move);

// The floating panel's setters. One that does not apply to the kind gives the empty update.
ShapeUpdate quick_color_update_plan(ShapeKind kind, const QString& color);
ShapeUpdate quick_secondary_color_update_plan(ShapeKind kind, const QString& color);
ShapeUpdate quick_line_width_update_plan(int width);
ShapeUpdate quick_dash_update_plan(const DashPattern& pattern);
ShapeUpdate quick_opacity_update_plan(ShapeKind kind, double opacity);
ShapeUpdate quick_border_visibility_update_plan(ShapeKind kind, bool visible);
// A box remembers its times while it is extended, and takes them back afterwards.
ShapeUpdate quick_extend_side_update_plan(const DrawingShape& shape, ExtendSide side);

} // namespace morvane::drawings
