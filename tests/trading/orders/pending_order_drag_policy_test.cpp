/*
 * Checks the pure rules for dragging the lines of a pending order; time is passed in, so no clock
 * or scheduler is needed. A preview writes the moved levels into the record and remembers the old
 * ones in its drag. From there the change is measured against the old levels, held against the
 * broker's book for a while, or undone. The entry price is fixed throughout: a drag can change the
 * stop and the target.
 */
#include "support/testing.h"
#include "trading/orders/pending/pending_order_drag_policy.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;

// Stop 1.095 and target 1.11 are the levels that the tests below expect to find again after a
// drag.
PendingOrderState buy_limit() {
    return {.client_tag = "magic_0123456789",
            .chart_id = 1,
            .symbol = "EURUSD",
            .volume = 0.2,
            .price = 1.1,
            .sl = 1.095,
            .tp = 1.11,
            .order_ticket = 7};
}

// The first preview moves the stop alone and the second moves both levels. The remembered stop
// must stay 1.095 and not become 1.096, or undoing the drag would stop halfway.
TEST(PendingDrag, APreviewShowsTheMovedLevelsAndKeepsWhatCameBefore) {
    PendingOrderState state =
        apply_pending_drag_preview(buy_limit(), {}, 1.096, {}, true, false, Millis(1000));
    state = apply_pending_drag_preview(state, {}, 1.097, 1.12, true, true, Millis(1500));
    EXPECT_EQ(state.sl, 1.097);
    EXPECT_EQ(state.tp, 1.12);
    ASSERT_TRUE(state.drag);
    EXPECT_EQ(state.drag->prev_sl, 1.095) << "the level before the first preview";
    EXPECT_EQ(state.drag->prev_tp, 1.11);
    // The hold counts from the latest preview at 1500 ms, so a long drag does not outlive its own
    // hold.
    EXPECT_EQ(state.drag->hold_until, Millis(1500) + PENDING_DRAG_PREVIEW_HOLD);
    // A preview queues nothing for sending; dirty marks a change that still has to go out.
    EXPECT_FALSE(state.drag->dirty);
    EXPECT_EQ(state.price, 1.1);
}

TEST(PendingDrag, OnlyALineThatMovedChangesItsLevelAndNeverThePrice) {
    const PendingOrderState state = buy_limit();
    const PendingDragChange moved = pending_drag_change(state, {.order = 1.2, .sl = 1.094});
    EXPECT_TRUE(moved.change_sl);
    EXPECT_FALSE(moved.change_tp) << "the target line is absent: its level stays";
    EXPECT_EQ(moved.sl, 1.094);
    EXPECT_EQ(moved.price, 1.1) << "the order line's place never reaches the broker";

    // Lines that sit exactly on the record's levels are no change, so a redraw alone sends
    // nothing.
    EXPECT_FALSE(pending_drag_change(state, {.sl = 1.095, .tp = 1.11}).changes_anything());
    EXPECT_FALSE(pending_drag_change(state, {}).changes_anything()) << "removed lines";

    // Dropped back on the old level while a drag is queued: measured from before the drag.
    PendingOrderState queued =
        apply_pending_drag_preview(state, {}, 1.094, {}, true, false, Millis(0));
    // The record shows 1.094 by now, but the comparison uses 1.095 from before the drag. Measured
    // against the shown level, this would count as a change and send the stop the broker already
    // has.
    EXPECT_FALSE(pending_drag_change(queued, {.sl = 1.095}).changes_anything());
}

TEST(PendingDrag, TheHoldKeepsTheDraggedLevelsUntilTheBookShowsThem) {
    // A stop dragged from 1.095 to 1.097. The arguments choose whether it is still to be sent,
    // when its hold ends, and whether the record's own levels outrank the book's.
    const auto dragged = [](bool dirty, Millis hold, bool authoritative) {
        PendingOrderState state = buy_limit();
        state.book_authoritative = authoritative;
        state.sl = 1.097;
        state.drag = PendingOrderDrag{.dirty = dirty,
                                      .hold_until = hold,
                                      .change_sl = true,
                                      .prev_price = 1.1,
                                      .prev_sl = 1.095,
                                      .desired_price = 1.1,
                                      .desired_sl = 1.097};
        return state;
    };
    const Millis now{10'000};
    struct Case {
        const char* what;
        PendingOrderState state;
        std::optional<double> book_sl;
        double shown_sl;
        bool drag_kept;
    };
    // The order price and target match the book in every row, so the stop alone decides. Once the
    // hold has expired, the drag is dropped in both cases, but the shown stop differs: 1.095 from
    // the book, or 1.097 when the record's own levels count.
    for (const Case& c : std::vector<Case>{
             {"queued: the drag wins", dragged(true, now + 1s, false), 1.095, 1.097, true},
             {"held after sending", dragged(false, now + 1s, false), 1.095, 1.097, true},
             {"confirmed by the book", dragged(false, now + 1s, false), 1.097, 1.097, false},
             {"expired: the book wins", dragged(false, now - 1s, false), 1.095, 1.095, false},
             {"expired, own levels", dragged(false, now - 1s, true), 1.095, 1.097, false},
             {"no drag, own levels", buy_limit(), 1.09, 1.095, false},
         }) {
        const PendingOrderState shown = apply_pending_drag_hold(c.state, 1.1, c.book_sl, 1.11, now);
        // A missing stop would be compared as 0 and so fail, as no case expects 0.
        EXPECT_DOUBLE_EQ(shown.sl.value_or(0), c.shown_sl) << c.what;
        EXPECT_EQ(shown.drag.has_value(), c.drag_kept) << c.what;
    }
}

TEST(PendingDrag, ADragNotCarriedOutPutsBackPriceLevelsAndVolume) {
    PendingOrderState state =
        apply_pending_drag_preview(buy_limit(), {}, 1.09, 1.13, true, true, Millis(0));
    // Set by hand because the volume from before the drag is not among the preview's arguments.
    // Restoring needs it to turn 0.5 back into 0.2.
    state.drag->prev_volume = 0.2;
    state.volume = 0.5; // What the lines showed for the moved stop.
    const PendingOrderState back = restore_before_pending_drag(state);
    EXPECT_FALSE(back.drag);
    EXPECT_EQ(back.sl, 1.095);
    EXPECT_EQ(back.tp, 1.11);
    EXPECT_EQ(back.volume, 0.2);
    EXPECT_EQ(back.price, 1.1);
}

} // namespace
} // namespace morvane
