/*
 * Derives the look and the abilities of a drawing's items from its shape and the chart's focus.
 */
#include "chart/drawings/state/render_policy.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/style/style_policy.h"

namespace morvane::drawings {
namespace {

constexpr double DRAWING_DEPTH = 90.0;
constexpr double SELECTED_DRAWING_DEPTH = 120.0;
constexpr double DEPTH_PER_EXTRA = 0.01;

} // namespace

double ItemStatePlan::item_depth(int position) const {
    // Position -1 of a selected drawing is at 119.99, still above the unselected ones near 90.
    return (selected ? SELECTED_DRAWING_DEPTH : DRAWING_DEPTH) + DEPTH_PER_EXTRA * position;
}

ItemStatePlan drawing_item_state_plan(const DrawingShape& shape, const DrawingFocus& focus) {
    ItemStatePlan plan{.selected = focus.is_selected(shape.id),
                       .moving = focus.is_moving(shape.id),
                       .managed_trade_shape = is_managed_trade_overlay_shape(shape),
                       .pen_selected = focus.looks_selected(shape.id),
                       .opacity = shape_render_opacity(shape)};
    // Ordinary drawings must be selected or already moving before they can be dragged, while trade
    // lines can be taken at once. A lock stops both.
    const bool in_hand = (plan.selected || plan.moving) && !is_auto_rr_drawing_shape(shape);
    plan.can_move = !shape.locked && (in_hand || plan.managed_trade_shape);
    // The selected look is off during a drag, so the handles go too.
    plan.can_edit = !shape.locked && plan.pen_selected;
    plan.shadow_active = plan.pen_selected && !plan.managed_trade_shape;
    plan.live_pending_overlay = plan.moving && should_preserve_pending_order_drag_shape(shape);
    // Hidden during a drag, except while a pending order's line is the one being dragged.
    plan.trade_actions_visible = plan.live_pending_overlay || !plan.moving;
    return plan;
}

} // namespace morvane::drawings
