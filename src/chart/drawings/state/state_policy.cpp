/*
 * Computes a chart's next set of drawings from the present one and leaves its inputs untouched.
 * Clearing and deleting share one filter that splits the shapes into kept and removed. Taking in a
 * document also weighs the chart's own trade lines and a drag in progress.
 */
#include "chart/drawings/state/state_policy.h"

#include "chart/drawings/model/shape_tags.h"

#include <algorithm>

namespace morvane::drawings {
namespace {

template <class Predicate>
DrawingsPayloadMutation without(const DrawingsPayload& payload, Predicate is_removed) {
    // Copies the whole payload before emptying its shapes, so its other fields carry over. Kept
    // and removed shapes both stay in their order.
    DrawingsPayloadMutation mutation{.payload = payload};
    mutation.payload.shapes.clear();
    for (const DrawingShape& shape : payload.shapes)
        (is_removed(shape) ? mutation.removed : mutation.payload.shapes).append(shape);
    return mutation;
}

} // namespace

IncomingDrawingsStatePlan plan_incoming_drawings_state(const DrawingsPayload& incoming,
                                                       const DrawingsPayload& current,
                                                       const QString& moving_shape_id,
                                                       TradeLines trade_lines) {
    // Null when nothing is being dragged or the dragged drawing is not among the current ones;
    // then there is no drag to preserve.
    const DrawingShape* moving = current.find(moving_shape_id);
    IncomingDrawingsStatePlan plan{
        .payload = {.shapes = incoming.shapes, .version = incoming.version},
        .preserve_pending_drag = moving && should_preserve_pending_order_drag_shape(*moving)};

    // A document without trade lines gets the chart's, appended after its own shapes. Otherwise a
    // preserved drag puts the chart's dragged shape over the document's one of the same id, or
    // adds it, so that it does not jump or vanish under the pointer.
    if (trade_lines == TradeLines::KeepUnlessBrought &&
        std::ranges::none_of(incoming.shapes, is_managed_trade_overlay_shape))
        append_managed_trade_overlays(plan.payload, current);
    else if (plan.preserve_pending_drag && !plan.payload.replace(*moving))
        plan.payload.shapes.append(*moving);
    return plan;
}

DrawingsPayloadMutation clear_unlocked_drawings(const DrawingsPayload& payload) {
    return without(payload, [](const DrawingShape& shape) { return !shape.locked; });
}

DrawingsPayloadMutation delete_shape_ids_from_payload(const DrawingsPayload& payload,
                                                      const ShapeIds& ids) {
    return without(payload, [&](const DrawingShape& shape) { return ids.contains(shape.id); });
}

void append_managed_trade_overlays(DrawingsPayload& target, const DrawingsPayload& source) {
    for (const DrawingShape& shape : source.shapes) {
        if (is_managed_trade_overlay_shape(shape))
            target.shapes.append(shape);
    }
}

} // namespace morvane::drawings
