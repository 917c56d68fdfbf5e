// The style tags by which trading marks the shapes that it manages.
#pragma once

#include "chart/drawings/model/shape.h"

namespace morvane::drawings {

inline constexpr char TAG_POSITION_LINE[] = "trade_sltp";
inline constexpr char TAG_PENDING_ORDER_LINE[] = "trade_pending_order";
inline constexpr char TAG_AUTO_RR[] = "auto_rr_snapshot";

enum class ShapeTag { None, PositionLine, PendingOrderLine, AutoRiskReward };

ShapeTag shape_tag(const DrawingShape& shape);

// A position or pending-order line. These are never stored, copied or undone.
bool is_managed_trade_overlay_shape(const DrawingShape& shape);

// The risk/reward box made for an open position. It is stored, but shown only for its account.
bool is_auto_rr_drawing_shape(const DrawingShape& shape);

// The stop or target line of an order that has been placed: a refresh must not pull it from under
// the pointer.
bool should_preserve_pending_order_drag_shape(const DrawingShape& shape);

} // namespace morvane::drawings
