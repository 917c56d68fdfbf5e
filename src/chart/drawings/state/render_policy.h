// The state that each drawing's scene items show.
#pragma once

#include "chart/drawings/model/shape.h"
#include "chart/drawings/state/drawing_focus.h"

namespace morvane::drawings {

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

    // A z value. The main part is at position 0, and what lies under it at -1.
    double item_depth(int position = 0) const;

    bool operator==(const ItemStatePlan&) const = default;
};

ItemStatePlan drawing_item_state_plan(const DrawingShape& shape, const DrawingFocus& focus);

} // namespace morvane::drawings
