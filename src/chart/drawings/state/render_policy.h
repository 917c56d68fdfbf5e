// When the drawings are rendered, and the state that each drawing's scene items show.
#pragma once

#include "chart/drawings/model/payload.h"
#include "chart/drawings/state/drawing_focus.h"

namespace morvane::drawings {

enum class RenderAction { PendingUntilCandles, DeferWhileMoving, Render };

struct RenderLifecyclePlan {
    RenderAction action = RenderAction::Render;
    // What was drawn is out of date, and so are the tool buttons and the properties panel. Never
    // during a drag, which would lose its item.
    bool clear_rendered = false;

    bool operator==(const RenderLifecyclePlan&) const = default;
};

RenderLifecyclePlan drawing_render_lifecycle_plan(const ShapeList& shapes, bool time_index_ready,
                                                  const DrawingFocus& focus);

// Whether any of the shapes has to be placed again once the layout after a render has settled.
bool needs_geometry_sync(const ShapeList& shapes);

struct ItemStatePlan {
    bool selected = false;
    bool moving = false;
    bool managed_trade_shape = false;
    bool can_move = false;
    bool can_edit = false; // Its handles show.
    bool pen_selected = false;
    bool shadow_active = false;
    bool live_pending_overlay = false; // A placed order's stop or target is being dragged.
    bool trade_actions_visible = false;
    double opacity = 1.0;

    // Z values. The root item is at position 0, and its extras follow it.
    double item_depth(int position = 0) const;
    double arrow_head_depth() const;

    bool operator==(const ItemStatePlan&) const = default;
};

ItemStatePlan drawing_item_state_plan(const DrawingShape& shape, const DrawingFocus& focus);

} // namespace morvane::drawings
