/*
 * Turns a change to a drawing into its next shape, and builds such changes for single settings.
 * The quick functions only describe an edit as a `ShapeUpdate`; `selected_shape_update_plan`
 * applies it to a copy and decides whether the result counts as a change. Nothing here alters the
 * drawing passed in.
 */
#include "chart/drawings/edit/update_policy.h"

#include "base/core/text.h"
#include "chart/drawings/edit/equivalence.h"
#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"

#include <algorithm>

namespace morvane::drawings {
namespace {

// `type_identity_t` keeps `value` out of deduction, so the key alone fixes the type and the value
// converts to it.
template <class T>
ShapeUpdate setting(StyleKey<T> key, const std::type_identity_t<T>& value) {
    return {.style_patch = ShapeStyle().set(key, value)};
}

QString color_or_white(const QString& color) {
    return text_or(color.trimmed(), "#ffffff");
}

DrawingShape updated(DrawingShape shape, const ShapeUpdate& update) {
    // Nulls are stripped after the merge, not before: a null in the patch has to reach the merged
    // style to take its key out.
    if (const auto& patch = update.style_patch)
        shape.style = (update.replace_style ? *patch : shape.style.merged(*patch)).without_nulls();
    if (update.text && shape.kind == ShapeKind::Text)
        shape.text = text_or(*update.text, DEFAULT_DRAWING_TEXT);
    // Ends and base are written together, so an empty base also clears the times that were
    // remembered.
    if (update.box_times) {
        shape.geometry = update.box_times->ends;
        shape.box_base = update.box_times->base;
    }
    return shape;
}

} // namespace

ShapeUpdatePlan selected_shape_update_plan(const DrawingShape& shape, const ShapeUpdate& update,
                                           TemplateId stored_template_id, double price_min_move) {
    // This returns before the update is looked at, so even a newly picked template is ignored and
    // the stored one kept.
    if (is_auto_rr_drawing_shape(shape))
        return {UpdateAction::Skip, shape, stored_template_id};

    ShapeUpdatePlan plan{.next_shape = updated(shape, update),
                         .template_id = update.selected_template_id.value_or(stored_template_id)};
    // The action starts as `Skip`. Picking a template whose style the drawing already has gives
    // `RefreshOnly`, and the same edit without a template stays `Skip`.
    if (!values_equivalent(shape, plan.next_shape, price_min_move))
        plan.action = UpdateAction::Changed;
    else if (update.selected_template_id)
        plan.action = UpdateAction::RefreshOnly;
    return plan;
}

ShapeUpdate quick_color_update_plan(ShapeKind kind, const QString& color) {
    const auto& key = kind_spec(kind).quick.color_key;
    return key ? setting(*key, color_or_white(color)) : ShapeUpdate{};
}

ShapeUpdate quick_secondary_color_update_plan(ShapeKind kind, const QString& color) {
    return kind_spec(kind).quick.fill ? setting(keys::FILL_COLOR, color_or_white(color))
                                      : ShapeUpdate{};
}

ShapeUpdate quick_line_width_update_plan(int width) {
    return setting(keys::LINE_WIDTH, std::max(1, width));
}

ShapeUpdate quick_dash_update_plan(const DashPattern& pattern) {
    ShapeStyle patch;
    set_dash(patch, pattern);
    return {.style_patch = patch};
}

ShapeUpdate quick_opacity_update_plan(ShapeKind kind, double opacity) {
    // A fill may fade out to 0, but a line stops at `MIN_LINE_OPACITY`. Both end at 1, so 1.4
    // becomes 1.0.
    if (kind_spec(kind).quick.fill)
        return setting(keys::FILL_OPACITY, std::clamp(opacity, 0.0, 1.0));
    return setting(keys::OPACITY, std::clamp(opacity, MIN_LINE_OPACITY, 1.0));
}

ShapeUpdate quick_border_visibility_update_plan(ShapeKind kind, bool visible) {
    return kind_spec(kind).quick.fill ? setting(keys::SHOW_BORDER, visible) : ShapeUpdate{};
}

ShapeUpdate quick_extend_side_update_plan(const DrawingShape& shape, ExtendSide side) {
    if (!kind_spec(shape.kind).quick.extend_side)
        return {};

    ShapeUpdate update = setting(keys::EXTEND_SIDE, extend_side_name(side));
    const bool was_extended = shape_extend_side(shape) != ExtendSide::None;
    const bool is_extended = side != ExtendSide::None;
    TwoPoints ends = shape.ends();
    // The times are saved only on the step from not extended to extended. Moving the extension to
    // another side leaves `box_times` empty, so the first saved times survive.
    if (is_extended && !was_extended) {
        update.box_times = {ends, BoxBaseTimes{ends.first.time, ends.second.time}};
    } else if (was_extended && !is_extended && shape.box_base) {
        // Only the times go back. The prices come from the current ends, so a price edit made
        // during the extension is kept.
        ends.first.time = shape.box_base->first;
        ends.second.time = shape.box_base->second;
        update.box_times = {ends, std::nullopt};
    }
    return update;
}

} // namespace morvane::drawings
