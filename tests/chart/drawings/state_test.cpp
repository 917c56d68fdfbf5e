/*
 * Checks what becomes of the drawings on a chart when a new document arrives, when shapes are
 * removed and when items are shown. The plans are worked out from payloads and shapes passed as
 * arguments, so no chart is needed. The line made by stop_line recurs as the special case, because
 * incoming documents and moving treat it differently from a plain level.
 */
#include "chart/drawings/state/render_policy.h"
#include "chart/drawings/state/state_policy.h"
#include "sample_shapes.h"

namespace morvane::drawings {
namespace {

TEST(IncomingState, TradeLinesStayUnlessTheDocumentBringsOrReplacesThem) {
    const DrawingsPayload current{{stop_line("sl", 1), level("old", 2)}};
    const DrawingsPayload plain{.shapes = {level("new", 3)}, .timestamp_ms = 5};

    // The plain level old goes, while the trade line sl is carried over and put after the incoming
    // shapes.
    EXPECT_EQ(plan_incoming_drawings_state(plain, current).payload,
              (DrawingsPayload{{level("new", 3), stop_line("sl", 1)}}));
    EXPECT_EQ(
        ids_of(
            plan_incoming_drawings_state(plain, current, {}, TradeLines::Replace).payload.shapes),
        "new");
    // One trade line in the document is enough to drop the current one, even under another id.
    EXPECT_EQ(ids_of(plan_incoming_drawings_state({{stop_line("tp", 4)}}, current).payload.shapes),
              "tp");
}

TEST(IncomingState, OnlyAPlacedOrdersDraggedLineStaysUnderThePointer) {
    const DrawingsPayload incoming{{stop_line("sl", 1), level("a", 2)}};
    const DrawingsPayload dragging{{stop_line("sl", 7)}};

    // The dragged price 7 wins over the incoming 1, but the line takes its place in the incoming
    // order.
    const auto kept = plan_incoming_drawings_state(incoming, dragging, "sl");
    EXPECT_TRUE(kept.preserve_pending_drag);
    EXPECT_EQ(kept.payload.shapes, (ShapeList{stop_line("sl", 7), level("a", 2)}));
    EXPECT_EQ(plan_incoming_drawings_state({}, dragging, "sl", TradeLines::Replace).payload,
              dragging);

    for (const char* style :
         {"{}", R"({"tag": "trade_pending_order", "role": "order"})",
          R"({"tag": "trade_pending_order", "role": "sl", "state": "Draft"})"}) {
        const auto plan = plan_incoming_drawings_state(incoming, {{level("sl", 7, style)}}, "sl");
        EXPECT_FALSE(plan.preserve_pending_drag) << style;
        EXPECT_EQ(plan.payload, incoming) << style;
    }
}

TEST(Removing, ClearAllLooksOnlyAtTheLockAndDeletingNotEvenAtThat) {
    const DrawingsPayload payload{{locked(level("a", 1)), level("b", 2), stop_line("c", 3)}};
    const auto cleared = clear_unlocked_drawings(payload);
    EXPECT_EQ(ids_of(cleared.payload.shapes), "a");
    EXPECT_EQ(ids_of(cleared.removed), "b c");
    // Deleting by id takes the locked a as well, and the unknown x is ignored.
    EXPECT_EQ(ids_of(delete_shape_ids_from_payload(payload, {"a", "x"}).payload.shapes), "b c");
}

TEST(Rendering, ItemStateFollowsFocusLockAndTag) {
    // Selection raises the depth from 90.01 to 120.01, while moving alone does not. Moving a
    // selected level takes away editing and the glow; a lock takes away moving and editing but
    // leaves the glow. A placed stop line can be moved without being selected first.
    const auto state = [](const DrawingShape& shape, bool selected, bool moving) {
        const ItemStatePlan plan = drawing_item_state_plan(
            shape, {selected ? shape.id : QString(), moving ? shape.id : QString()});
        return QString(plan.can_move ? "move " : "") + (plan.can_edit ? "edit " : "") +
               (plan.shadow_active ? "glow " : "") + (plan.live_pending_overlay ? "live " : "") +
               QString::number(plan.item_depth(1));
    };
    EXPECT_EQ(state(level("a", 1), false, false), "90.01");
    EXPECT_EQ(state(level("a", 1), true, false), "move edit glow 120.01");
    EXPECT_EQ(state(level("a", 1), true, true), "move 120.01");
    EXPECT_EQ(state(locked(level("a", 1)), true, false), "glow 120.01");
    EXPECT_EQ(state(stop_line("a", 1), false, false), "move 90.01");
    EXPECT_EQ(state(stop_line("a", 1), false, true), "move live 90.01");
    EXPECT_EQ(state(locked(stop_line("a", 1)), false, false), "90.01");
    EXPECT_FALSE(state(auto_box("demo"), true, false).contains("move"));
}

} // namespace
} // namespace morvane::drawings
