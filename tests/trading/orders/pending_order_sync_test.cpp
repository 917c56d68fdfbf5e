/*
 * Checks how polls of the broker's orders and positions change the local pending records, the book
 * and the chart lines. The projection tests call a function that builds new states from old
 * records and listed rows. The sync tests run the same kind of rows through `PendingOrderSync`,
 * which changes the shared `pending` and `book` and asks the recorded lines to draw or remove.
 * Listed rows and local records carry different prices, volumes and times on purpose, so each
 * expected number shows which side it was taken from.
 */
#include "support/fake_time.h"
#include "support/testing.h"
#include "trading/accounts/live_book.h"
#include "trading/model/row_readers.h"
#include "trading/orders/pending/pending_order_projection.h"
#include "trading/orders/pending/pending_order_sync.h"

#include <set>

namespace morvane {
namespace {

const QString ACCOUNT = "demo:1001";

// A listed order as the broker gives it: type 2 is a buy limit and a target of 0 means none. The
// setup time comes twice, in seconds and in milliseconds, and the latter has 250 ms more.
Json demo_row(Ticket ticket, const QString& symbol = "EURUSD", int type = 2) {
    return {{"ticket", ticket},
            {"order", ticket},
            {"symbol", symbol.toStdString()},
            {"type", type},
            {"volume_current", 0.3},
            {"volume_initial", 0.3},
            {"price_open", 1.0805},
            {"price_current", 1.0805},
            {"sl", 1.07},
            {"tp", 0},
            {"time_setup", 1'700'000'000},
            {"time_setup_msc", 1'700'000'000'250},
            {"comment", "Morvane-magic"},
            {"magic", 2026}};
}

PendingOrderRow row(Json fields) {
    return pending_order_row_from(fields);
}

// Differs from `demo_row` where both have a value: volume 0.5 against 0.3, price 1.08 against
// 1.0805, stop 1.075 against 1.07, and an earlier placement time.
PendingOrderState record(const QString& tag, Ticket ticket, int chart_id = 3) {
    return {.client_tag = tag,
            .chart_id = chart_id,
            .symbol = "EURUSD",
            .volume = 0.5,
            .trade_type = RiskOrderType::Limit,
            .order_kind = OrderKind::BuyLimit,
            .price = 1.08,
            .sl = 1.075,
            .account_key = ACCOUNT,
            .comment = "Morvane-magic",
            .order_ticket = ticket,
            .created_ms = 1'600'000'000'000,
            .placed_ms = 1'600'000'000'000};
}

// EURUSD is on charts 2 and 3. Records sit on 3 by default, so a result of 2 means that the chart
// was chosen anew.
const std::vector<ChartShowing> CHARTS{{1, "GBPUSD"}, {2, "EURUSD"}, {3, "EURUSD"}};

// The current time, 1'800'000'000'000, is neither the row's nor the record's, so a placement time
// that fell back to it can be recognised.
DemoPendingProjection project(const std::vector<PendingOrderState>& existing,
                              const std::vector<PendingOrderRow>& rows,
                              const std::vector<ChartShowing>& charts = CHARTS) {
    return build_demo_pending_projection({.existing_states = existing,
                                          .pending_orders = rows,
                                          .account_key = ACCOUNT,
                                          .charts = charts,
                                          .now_ms = 1'800'000'000'000,
                                          .now = Millis(5000)});
}

// The tag is made from the ticket, which lets the next poll find the same record again.
TEST(DemoPendingProjection, AnOrderOfNoRecordGetsOneOnTheFirstChartOfItsSymbol) {
    const auto projection = project({}, {row(demo_row(42))});
    const PendingOrderState* made = projection.states.find("demo-order-42");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->chart_id, 2);
    EXPECT_EQ(made->state, "placed");
    EXPECT_TRUE(made->book_authoritative);
    EXPECT_EQ(made->order_ticket, 42);
    EXPECT_DOUBLE_EQ(made->price, 1.0805);
    EXPECT_DOUBLE_EQ(made->volume, 0.3);
    EXPECT_EQ(made->sl, 1.07);
    // The row's target of 0 becomes an empty optional, not a level at price 0.
    EXPECT_FALSE(made->tp);
    // The millisecond field is preferred; the seconds field would have lost the 250 ms.
    EXPECT_EQ(made->placed_ms, 1'700'000'000'250);
    EXPECT_EQ(projection.keep_tags, std::set<QString>{"demo-order-42"});
    ASSERT_EQ(projection.live_orders.size(), 1u);
}

// A poll may arrive in the middle of a drag, so the user's unfinished change has to survive while
// price and volume are brought up to date.
TEST(DemoPendingProjection, AKnownOrderKeepsItsTagChartAndDragButTakesTheBooksValues) {
    PendingOrderState placed = record("magic_a", 42);
    placed.drag =
        PendingOrderDrag{.token = 7, .dirty = true, .change_sl = true, .desired_sl = 1.072};
    const auto projection = project({placed}, {row(demo_row(42))});
    const PendingOrderState* kept = projection.states.find("magic_a");
    ASSERT_TRUE(kept);
    // Chart 2 comes first for this symbol, but the record's chart 3 also shows it and is kept.
    EXPECT_EQ(kept->chart_id, 3);
    EXPECT_DOUBLE_EQ(kept->price, 1.0805);
    EXPECT_DOUBLE_EQ(kept->volume, 0.3);
    EXPECT_EQ(kept->created_ms, 1'600'000'000'000);
    ASSERT_TRUE(kept->drag);
    EXPECT_EQ(kept->drag->token, 7u);
    EXPECT_EQ(projection.states.all().size(), 1u);
}

// The record remembers the broker's volume next to its own. If the listed 0.3 equals the
// remembered 0.3, the local 0.5 stays; if 0.2 was remembered, the broker has changed it and 0.3 is
// taken.
TEST(DemoPendingProjection, AVolumeSizedForAMovedStopStaysWhileTheBrokerKeepsItsOwn) {
    PendingOrderState resized = record("magic_a", 42);
    resized.broker_volume = 0.3;
    // The projection is a temporary that lives to the end of this statement, so the pointer from
    // `find` must be used here and not stored.
    EXPECT_DOUBLE_EQ(project({resized}, {row(demo_row(42))}).states.find("magic_a")->volume, 0.5);
    resized.broker_volume = 0.2; // The broker's volume changed since.
    EXPECT_DOUBLE_EQ(project({resized}, {row(demo_row(42))}).states.find("magic_a")->volume, 0.3);
}

TEST(DemoPendingProjection, AChartThatNowShowsAnotherSymbolGivesWayToOneThatShowsIt) {
    const std::vector<ChartShowing> moved{{2, "EURUSD"}, {3, "XAUUSD"}};
    EXPECT_EQ(project({record("magic_a", 42)}, {row(demo_row(42))}, moved)
                  .states.find("magic_a")
                  ->chart_id,
              2);
    // If no chart shows the symbol, the record stays and its chart becomes 0.
    EXPECT_EQ(project({record("magic_a", 42)}, {row(demo_row(42))}, {{3, "XAUUSD"}})
                  .states.find("magic_a")
                  ->chart_id,
              0);
}

// The placement time is taken from the milliseconds, then the seconds, then the existing record,
// then the current time.
TEST(DemoPendingProjection, ReadsKindsByNumberAndPlacementTimesByTheirFallbacks) {
    Json seconds_only = demo_row(1, "EURUSD", 3);
    // With the milliseconds at 0, the 1'700'000'000 seconds are multiplied by 1000.
    seconds_only["time_setup_msc"] = 0;
    Json untimed = demo_row(2);
    untimed["time_setup_msc"] = 0;
    untimed["time_setup"] = 0;
    // Has no times either, and ticket 3 has no record to borrow one from, so it ends at the
    // current time; ticket 2 keeps its record's.
    Json unknown_untimed = untimed;
    unknown_untimed["ticket"] = 3;
    unknown_untimed["order"] = 3;
    const auto projection =
        project({record("known", 2)}, {row(seconds_only), row(untimed), row(unknown_untimed),
                                       row(demo_row(4, "EURUSD", 0))});
    const PendingOrderState* sell = projection.states.find("demo-order-1");
    ASSERT_TRUE(sell);
    EXPECT_EQ(sell->order_kind, OrderKind::SellLimit);
    EXPECT_EQ(sell->side, Side::Sell);
    EXPECT_EQ(sell->placed_ms, 1'700'000'000'000);
    EXPECT_EQ(projection.states.find("known")->placed_ms, 1'600'000'000'000);
    EXPECT_EQ(projection.states.find("demo-order-3")->placed_ms, 1'800'000'000'000);
    EXPECT_FALSE(projection.states.find("demo-order-4")); // A market type.
}

TEST(DemoPendingProjection, AListedOrderThatNamesItsTagAndChartKeepsThem) {
    Json named = demo_row(42);
    named["client_tag"] = "magic_b";
    named["chart_id"] = 3;
    // Returns a copy, since the projection ends with the lambda. `named` is captured by reference,
    // so changing its chart below affects the next call.
    const auto made = [&](const std::vector<PendingOrderState>& existing) {
        const auto projection = project(existing, {row(named)});
        EXPECT_EQ(projection.states.all().size(), 1u);
        return projection.states.all().at(0);
    };
    // The tag the row names replaces the record's, and still there is one record: the ticket ties
    // the two together.
    EXPECT_EQ(made({record("magic_a", 42, 2)}).client_tag, "magic_b");
    EXPECT_EQ(made({record("magic_a", 42, 2)}).chart_id, 2) << "the record's chart comes first";
    EXPECT_EQ(made({}).chart_id, 3);
    // Chart 1 shows GBPUSD, so the named chart is passed over and the first EURUSD chart, 2, is
    // used.
    named["chart_id"] = 1; // A chart of another symbol.
    EXPECT_EQ(made({}).chart_id, 2);
}

// Records are kept one per ticket, and the later row's price of 1.09 wins over 1.0805. The list of
// live orders is not thinned out in the same way.
TEST(DemoPendingProjection, TwoRowsOfOneTicketGiveOneRecordAndTwoRows) {
    Json later = demo_row(42);
    later["price_open"] = 1.09;
    const auto projection = project({}, {row(demo_row(42)), row(later)});
    ASSERT_EQ(projection.states.all().size(), 1u);
    EXPECT_DOUBLE_EQ(projection.states.all()[0].price, 1.09);
    EXPECT_EQ(projection.live_orders.size(), 2u);
}

// Records what the sync asked of the charts' lines.
class RecordedLines final : public PendingOrderLineSync {
public:
    std::vector<ChartShowing> charts() const override { return CHARTS; }
    void draw_line(const PendingOrderState& state, const QString&, std::optional<Millis>) override {
        drawn.push_back(state.client_tag);
    }
    void remove_line(const QString& tag, Ticket, const QString&) override {
        removed.push_back(tag);
    }
    void prune(const QString&) override { ++prunes; }
    // Says that a tag is held if the test has put it into `held`; this is how a test imitates an
    // order that is being cancelled.
    bool cancel_hold_active(const QString& tag, Ticket, const QString&, const QString&) override {
        return held.contains(tag);
    }

    std::vector<QString> drawn, removed;
    std::set<QString> held;
    int prunes = 0;
};

class Sync : public testing::Test {
protected:
    Sync() { sync.set_lines(&lines); }

    // In the order of storage, so the comparisons also check where a new record is placed.
    std::vector<QString> tags() const {
        std::vector<QString> out;
        for (const PendingOrderState& state : pending.all())
            out.push_back(state.client_tag);
        return out;
    }

    FakeClock clock;
    PendingOrderStates pending;
    LiveBook book;
    RecordedLines lines;
    PendingOrderSync sync{{clock, pending, book}};
};

// "gone" has no row in the poll and loses its record, "magic_a" keeps its tag, and ticket 43 gets
// a new one. The record of the other account is untouched and its line is not drawn.
TEST_F(Sync, ADemoPollReplacesTheAccountsRecordsAndLeavesOtherAccountsAlone) {
    PendingOrderState other = record("other", 9);
    other.account_key = "demo:2002";
    pending.put(other);
    pending.put(record("gone", 5));
    pending.put(record("magic_a", 42));
    ASSERT_TRUE(sync.sync_demo_pending_projection(ACCOUNT, {row(demo_row(42)), row(demo_row(43))}));
    EXPECT_EQ(tags(), (std::vector<QString>{"other", "magic_a", "demo-order-43"}));
    EXPECT_EQ(book.pending_orders().size(), 2u);
    EXPECT_EQ(lines.prunes, 1);
    EXPECT_EQ(lines.drawn.size(), 2u);
    EXPECT_FALSE(sync.sync_demo_pending_projection({}, {}));
}

// The grace starts at the first poll that misses the order, not at the last one that listed it:
// here at 500 ms. The record is still there 1800 ms later and gone one millisecond after that.
TEST_F(Sync, AnOrderMissingFromThePollsLapsesAfterItsGraceEvenWithTheClockSetBack) {
    pending.put(record("magic_a", 42));
    const std::vector<PendingOrderRow> listed{row(demo_row(42))};
    sync.sync_pending_order_lines(ACCOUNT, {}, listed);
    EXPECT_EQ(lines.drawn, std::vector<QString>{"magic_a"});
    EXPECT_EQ(pending.find("magic_a")->sl, 1.075); // Its own levels: it was sized here.

    clock.advance(Millis(500));
    sync.sync_pending_order_lines(ACCOUNT, {}, {});
    // Sets the time of day back. A grace measured by it would come out negative and the order
    // would stay too long, so the wait has to follow the monotonic clock.
    clock.set_now(FakeClock::DEFAULT_START - 3600);
    clock.advance(Millis(1800));
    sync.sync_pending_order_lines(ACCOUNT, {}, {});
    EXPECT_TRUE(pending.find("magic_a"));
    clock.advance(Millis(1));
    sync.sync_pending_order_lines(ACCOUNT, {}, {});
    EXPECT_FALSE(pending.find("magic_a"));
    EXPECT_EQ(lines.removed, std::vector<QString>{"magic_a"});
}

// The row contradicts itself: type 1 is a market sell, while its name says buy limit. The number
// decides, so the row is not taken for the order, even with the same ticket.
TEST_F(Sync, ARowThatSaysItIsAMarketOrderIsNoRecordsOrder) {
    pending.put(record("magic_a", 42));
    Json market = demo_row(42, "EURUSD", 1);
    market["type_name"] = "buy_limit";
    sync.sync_pending_order_lines(ACCOUNT, {}, {row(market)});
    EXPECT_TRUE(lines.drawn.empty());
    // The record is still there because one missed poll starts the grace and does not end it.
    ASSERT_TRUE(pending.find("magic_a"));
    EXPECT_GT(pending.find("magic_a")->missing_since, Millis(0)) << "missed by this poll";
}

// Both tickets are in the poll, so neither record is missing: one goes because of its hold, the
// other because of its account. Their lines must be removed as well, or they would stay on the
// chart without a record.
TEST_F(Sync, DropsHeldAndOtherAccountsRecordsEvenWhenTheirOrderIsListed) {
    pending.put(record("held", 42));
    PendingOrderState other = record("other", 43);
    other.account_key = "demo:2002";
    pending.put(other);
    lines.held = {"held"};
    sync.sync_pending_order_lines(ACCOUNT, {}, {row(demo_row(42)), row(demo_row(43))});
    EXPECT_TRUE(pending.all().empty());
    EXPECT_EQ(lines.removed, (std::vector<QString>{"held", "other"}));
}

// The position names order 42 as its source, which identifies the record. "still" belongs to
// ticket 43, which has no position, and stays with its row.
TEST_F(Sync, AFilledOrderLosesRecordLineAndRowsInThePollThatShowsItsPosition) {
    PendingOrderState filled = record("magic_a", 42);
    filled.volume = 0.3;
    pending.put(filled);
    pending.put(record("still", 43));
    // Ticket 44 differs from the filled order's 42, so this row can be found by the tag in its
    // comment and not by ticket. If it stayed, the filled order would still appear as pending.
    Json stale = demo_row(44); // A row that still carries the filled order's tag.
    stale["comment"] = "Morvane-magic morvane-zell:magic_a";
    book.set_pending_orders({row(demo_row(43)), row(stale)}, 1);
    const PositionRow position{.ticket = 900,
                               .order = 42,
                               .symbol = "EURUSD",
                               .side = Side::Buy,
                               .volume = 0.3,
                               .price_open = 1.08,
                               .magic = 2026,
                               .comment = "Morvane-magic"};
    // The returned tags name the records dropped by this call, so a caller can tell which orders
    // were filled.
    const std::set<QString> dropped =
        sync.drop_converted_pending_projection_for_positions(ACCOUNT, {position});
    EXPECT_EQ(dropped, std::set<QString>{"magic_a"});
    EXPECT_EQ(tags(), std::vector<QString>{"still"});
    EXPECT_EQ(lines.removed, std::vector<QString>{"magic_a"});
    ASSERT_EQ(book.pending_orders().size(), 1u);
    EXPECT_EQ(book.pending_orders()[0].ticket, 43);
}

// The position agrees with the record in symbol, side, volume and magic but names no source order,
// so likeness alone would match it. That ticket 42 is still in the book outweighs this: a listed
// order cannot have been filled.
TEST_F(Sync, AnOrderThatThePollStillListsIsNeverTakenForFilled) {
    PendingOrderState waiting = record("magic_a", 42);
    waiting.volume = 0.3;
    pending.put(waiting);
    // This listing is what makes the difference; it has to be in the book before the positions are
    // looked at.
    book.set_pending_orders({row(demo_row(42))}, 1);
    // A position of the same magic, side and volume that came from elsewhere.
    const PositionRow lookalike{.ticket = 900,
                                .symbol = "EURUSD",
                                .side = Side::Buy,
                                .volume = 0.3,
                                .price_open = 1.08,
                                .magic = 2026,
                                .comment = "Morvane-magic"};
    EXPECT_TRUE(sync.drop_converted_pending_projection_for_positions(ACCOUNT, {lookalike}).empty());
    EXPECT_TRUE(pending.find("magic_a"));
    EXPECT_EQ(book.pending_orders().size(), 1u);
}

} // namespace
} // namespace morvane
