/*
 * Checks how one polled broker row is merged into the record kept for a pending order. The merge
 * takes the previous record, or null for an unknown order, and returns a new one; which side wins
 * depends on whether the record is book_authoritative and whether a level is being dragged. The
 * last case puts such records into the shared PendingOrderStates and lets PendingOrderSync decide,
 * on a fake clock, when an order that polls no longer list is dropped.
 */
#include "trading/orders/pending/polled_pending_record.h"

#include "support/fake_time.h"
#include "trading/accounts/live_book.h"
#include "trading/orders/pending/pending_order_sync.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// The lower-case symbol is deliberate: the record must come out with EURUSD.
PendingOrderRow row(double price, double sl, double tp, double volume) {
    PendingOrderRow order;
    order.ticket = 42;
    order.symbol = "eurusd";
    order.kind = OrderKind::SellStop;
    order.price = price;
    order.sl = sl;
    order.tp = tp;
    order.volume = volume;
    order.comment = "morvane-zell:t1";
    return order;
}

// The time matters in the drag case, where a hold until 5000 ms is still running at 1000 ms.
const PolledPendingOrder POLLED{.client_tag = "t1",
                                .kind = OrderKind::SellStop,
                                .chart_id = 3,
                                .account_key = "acc",
                                .now = Millis(1000)};

TEST(PolledPendingRecord, AnOrderPlacedElsewhereTakesTheBrokersValues) {
    const PendingOrderState state =
        record_polled_pending_order(nullptr, row(1.05, 1.06, 0, 0.3), POLLED);
    EXPECT_EQ(state.client_tag, "t1");
    EXPECT_EQ(state.chart_id, 3);
    EXPECT_EQ(state.symbol, "EURUSD");
    EXPECT_EQ(state.side, Side::Sell);
    EXPECT_EQ(state.order_kind, OrderKind::SellStop);
    EXPECT_EQ(state.price, 1.05);
    EXPECT_EQ(state.sl, 1.06);
    EXPECT_EQ(state.tp, std::nullopt);
    EXPECT_EQ(state.volume, 0.3);
    EXPECT_EQ(state.broker_volume, 0.3);
    EXPECT_EQ(state.order_ticket, 42);
    EXPECT_EQ(state.account_key, "acc");
    EXPECT_EQ(state.state, "placed");
    EXPECT_FALSE(state.book_authoritative);

    // Polled again without a chart for it and without a price: what it had stays. Its comment
    // is the broker's, even when the broker no longer gives one.
    PolledPendingOrder again = POLLED;
    again.chart_id = 0;
    // Zeros do not all mean the same. A price or volume of 0 is a value not given, so 1.05 and 0.3
    // stay; an sl of 0 says there is no stop, so the earlier 1.06 is cleared.
    PendingOrderRow uncommented = row(0, 0, 1.0, 0);
    uncommented.comment.clear();
    const PendingOrderState later = record_polled_pending_order(&state, uncommented, again);
    EXPECT_EQ(later.chart_id, 3);
    EXPECT_EQ(later.price, 1.05);
    EXPECT_EQ(later.sl, std::nullopt);
    EXPECT_EQ(later.tp, 1.0);
    EXPECT_EQ(later.volume, 0.3);
    EXPECT_EQ(later.comment, QString());
}

TEST(PolledPendingRecord, AnOrderOfOursKeepsItsOwnLevelsAndChart) {
    PendingOrderState own;
    own.client_tag = "t1";
    own.chart_id = 2;
    // Contradicts the polled SellStop on purpose: the side follows the broker's order kind even
    // where the record's own price and stop are kept.
    own.side = Side::Buy;
    own.volume = 0.5; // Risk-sized here; the broker rounds.
    own.price = 1.04;
    own.sl = 1.045;
    own.comment = "Morvane-magic";
    const PendingOrderState state =
        record_polled_pending_order(&own, row(1.05, 1.06, 1.0, 0.49), POLLED);
    EXPECT_EQ(state.chart_id, 2);
    EXPECT_EQ(state.price, 1.04);
    EXPECT_EQ(state.sl, 1.045);
    EXPECT_EQ(state.tp, 1.0); // A level it lacks is the broker's.
    EXPECT_EQ(state.volume, 0.5);
    EXPECT_EQ(state.broker_volume, 0.49);
    EXPECT_EQ(state.side, Side::Sell);
    EXPECT_EQ(state.comment, "morvane-zell:t1");
    EXPECT_TRUE(state.book_authoritative);
}

TEST(PolledPendingRecord, ALevelBeingDraggedWinsOverThePoll) {
    PendingOrderState own;
    own.client_tag = "t1";
    own.price = 1.05;
    own.sl = 1.07;
    // A record that is not book_authoritative would take the broker's stop of 1.06, as the first
    // case shows. Here the unexpired hold on the dragged stop is what keeps 1.07.
    own.book_authoritative = false;
    own.drag = PendingOrderDrag{
        .dirty = true, .hold_until = Millis(5000), .change_sl = true, .desired_sl = 1.07};
    const PendingOrderState state =
        record_polled_pending_order(&own, row(1.05, 1.06, 0, 0.3), POLLED);
    EXPECT_EQ(state.sl, 1.07);
}

// The lines of a gateway's stream record what they are shown between the polls that sync the
// records: an order they list again starts its grace afresh, should the next poll miss it.
TEST(PolledPendingRecord, AnOrderListedAgainWaitsOutItsWholeGraceWhenNextMissed) {
    // Draws nothing and reports no cancel in progress, so whether the record survives depends on
    // the grace alone.
    class Lines final : public PendingOrderLineSync {
    public:
        std::vector<ChartShowing> charts() const override { return {{3, "EURUSD"}}; }
        void draw_line(const PendingOrderState&, const QString&, std::optional<Millis>) override {}
        void remove_line(const QString&, Ticket, const QString&) override {}
        void prune(const QString&) override {}
        bool cancel_hold_active(const QString&, Ticket, const QString&, const QString&) override {
            return false;
        }
    } lines;
    FakeClock clock;
    PendingOrderStates pending;
    LiveBook book;
    PendingOrderSync sync({clock, pending, book});
    sync.set_lines(&lines);

    PolledPendingOrder seen = POLLED;
    // The constant's fixed time would not fit this clock, and the grace is measured against it.
    seen.now = clock.monotonic();
    pending.put(record_polled_pending_order(nullptr, row(1.05, 1.06, 0, 0.3), seen));
    clock.advance(500ms);
    sync.sync_pending_order_lines("acc", {}, {}); // A lagging poll misses it.
    clock.advance(1000ms);
    seen.now = clock.monotonic();
    // The merge returns its result by value before put stores it, so the pointer from find is used
    // up before the records change.
    pending.put(record_polled_pending_order(pending.find("t1"), row(1.05, 1.06, 0, 0.3), seen));
    const PendingOrderState* listed = pending.find("t1");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->last_seen, clock.monotonic());
    EXPECT_EQ(listed->missing_since, 0ms);

    // Now 2.5 s after the start and 2 s after the first miss. Had missing_since survived the new
    // listing, the order would go here, since the test ends by dropping it 1801 ms after a miss.
    clock.advance(1000ms);
    sync.sync_pending_order_lines("acc", {}, {});
    EXPECT_TRUE(pending.find("t1")) << "missed 1 s after it was listed again";
    clock.advance(1801ms);
    sync.sync_pending_order_lines("acc", {}, {});
    EXPECT_FALSE(pending.find("t1"));
}

} // namespace
} // namespace morvane
