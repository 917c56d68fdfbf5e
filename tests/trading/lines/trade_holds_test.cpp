#include "trading/lines/trade_holds.h"

#include "support/fake_time.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

PositionRow row(Ticket ticket) {
    PositionRow r;
    r.ticket = ticket;
    return r;
}

TEST(TradeHolds, ClosedAndCanceledStayHiddenForTheirTimeWhateverTheWallClockDoes) {
    FakeClock clock;
    TradeHolds holds(clock);
    holds.mark_recently_closed(7);
    holds.mark_recently_closed(8, 0ms);
    clock.set_now(FakeClock::DEFAULT_START - 3600); // Set back an hour.
    clock.advance(3s);
    EXPECT_EQ(holds.filter_recently_closed_positions({row(7), row(8), row(9)}).size(), 2u);
    clock.advance(4500ms);
    EXPECT_EQ(holds.filter_recently_closed_positions({row(7), row(8), row(9)}).size(), 3u);

    // A cancel by ticket hides the ticket under any account; one without a ticket, the
    // ticketless rows of its symbol in its own account.
    holds.mark_recently_canceled("tag", 500, "EURUSD", "a");
    EXPECT_TRUE(holds.pending_cancel_hold_active({}, 500, "EURUSD", "b"));
    holds.mark_recently_canceled("draft", 0, "gbpusd", "a");
    EXPECT_TRUE(holds.pending_cancel_hold_active({}, 0, "GBPUSD", "a"));
    EXPECT_FALSE(holds.pending_cancel_hold_active({}, 0, "GBPUSD", "b"));
    // A polled order is held by the tag in its comment too.
    holds.set_comment_tag_reader([](const QString& comment) { return comment.section(':', 1); });
    PendingOrderRow tagged;
    tagged.ticket = 501;
    tagged.symbol = "USDJPY";
    tagged.comment = "zell:tag";
    PendingOrderRow other = tagged;
    other.comment = "zell:else";
    EXPECT_EQ(holds.filter_recently_canceled_pending_orders({tagged, other}, "a").size(), 1u);
    clock.advance(12s);
    EXPECT_FALSE(holds.pending_cancel_hold_active({}, 500, "EURUSD", "b"));

    holds.remember_visual_open_hold("a", {3}, 0ms);
    clock.advance(1400ms);
    EXPECT_TRUE(holds.visual_open_hold_active("other", 3));
    clock.advance(100ms);
    EXPECT_FALSE(holds.visual_open_hold_active("a", 3));
}

TEST(TradeHolds, AnEmptyReportIsDistrustedOnlyWhileAPositionItDropsIsNew) {
    FakeClock clock;
    TradeHolds holds(clock);
    clock.advance(20s);
    holds.remember_visual_open_hold("a", {2}, TradeHolds::VISUAL_OPEN_HOLD);
    clock.advance(5s);
    EXPECT_TRUE(holds.should_hold_empty_position_snapshot("a", {row(1), row(2)}, {}));
    EXPECT_FALSE(holds.should_hold_empty_position_snapshot("a", {row(1), row(2)}, {row(1)}));
    EXPECT_FALSE(holds.should_hold_empty_position_snapshot("a", {row(1)}, {}));
    EXPECT_FALSE(holds.should_hold_empty_position_snapshot("a", {}, {}));
    clock.advance(8s);
    EXPECT_FALSE(holds.should_hold_empty_position_snapshot("a", {row(1), row(2)}, {}));
}

TEST(TradeHolds, ADayOfTradingKeepsOnlyTheHoldsOfTheLastFewSeconds) {
    FakeClock clock;
    TradeHolds holds(clock);
    // Each position opens, closes and is never reported again, and each order is cancelled once.
    for (Ticket ticket = 1; ticket <= 2000; ++ticket) {
        holds.remember_visual_open_hold("a", {ticket}, TradeHolds::VISUAL_OPEN_HOLD);
        holds.mark_recently_closed(ticket);
        holds.mark_recently_canceled(QString("tag-%1").arg(ticket), ticket + 5000, "EURUSD", "a");
        clock.advance(2s);
    }
    // What is left is the holds of the last twelve seconds, one of each every two: six opens
    // under two keys each, four closes and six cancels under four keys each.
    EXPECT_LE(holds.held(), 6u * 2 + 4 + 6 * 4);
    EXPECT_TRUE(holds.visual_open_hold_active("a", 2000));
    EXPECT_TRUE(holds.position_close_hold_active(2000));
    EXPECT_TRUE(holds.pending_cancel_hold_active("tag-2000", 7000, "EURUSD", "a"));
}

} // namespace
} // namespace morvane
