// How a chart's drawings change as a whole: taking in a document, clearing and deleting.
#pragma once

#include "chart/drawings/model/payload.h"

namespace morvane::drawings {

enum class TradeLines {
    KeepUnlessBrought, // The chart keeps its own when the document has none.
    Replace,           // The document's are all there are, even if that is none.
};

struct IncomingDrawingsStatePlan {
    DrawingsPayload payload;
    bool preserve_pending_drag = false; // Otherwise a running drag ends.
};

IncomingDrawingsStatePlan
plan_incoming_drawings_state(const DrawingsPayload& incoming, const DrawingsPayload& current,
                             const QString& moving_shape_id = {},
                             TradeLines trade_lines = TradeLines::KeepUnlessBrought);

struct DrawingsPayloadMutation {
    DrawingsPayload payload;
    ShapeList removed;
};

// Only the lock decides, for trade lines and automatic boxes too.
DrawingsPayloadMutation clear_unlocked_drawings(const DrawingsPayload& payload);
DrawingsPayloadMutation delete_shape_ids_from_payload(const DrawingsPayload& payload,
                                                      const ShapeIds& ids);

// Appends the trade lines of `source`, in their order.
void append_managed_trade_overlays(DrawingsPayload& target, const DrawingsPayload& source);

} // namespace morvane::drawings
