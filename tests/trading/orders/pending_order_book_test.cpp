/*
 * Checks how the orders a broker lists and the app's own pending records become one list of rows,
 * and how those rows become chart lines. The Book helper holds both sides plus cancel holds and a
 * symbol hint, and builds the rows anew whenever rows() is called. The record and order builders
 * differ in nearly every value, so an expected number tells which side it came from.
 * PendingLineBook is tested separately, since it keeps its rows between calls and needs revisions
 * to know when they are out of date.
 */
#include "support/fake_time.h"
#include "support/testing.h"
#include "trading/accounts/live_book.h"
#include "trading/lines/trade_holds.h"
#include "trading/model/row_readers.h"
#include "trading/orders/pending/pending_order_book.h"

#include <set>

namespace morvane {
namespace {

const QString ACCOUNT = "demo:1001";

// Sets a stop of 1.07 but no target. A ticket of 0 stands for a record that knows no broker order
// yet, so it can be matched by its tag alone.
PendingOrderState record(const QString& tag, Ticket ticket, double price = 1.08) {
    return {.client_tag = tag,
            .chart_id = 1,
            .symbol = "EURUSD",
            .volume = 0.4,
            .order_kind = OrderKind::BuyLimit,
            .price = price,
            .sl = 1.07,
            .account_key = ACCOUNT,
            .order_ticket = ticket,
            .placed_ms = 1'700'000'000'000};
}

// Goes through the real row reader, so the tests also cover how field names, units and symbol case
// are read.
PendingOrderRow listed(Json fields) {
    return pending_order_row_from(fields);
}

Json order(Ticket ticket, const QString& comment = {}, double price = 1.0805) {
    return {{"ticket", ticket},
            {"symbol", "eurusd"},
            {"type", 2},
            {"volume_current", 0.3},
            {"price_open", price},
            {"sl", 1.06},
            {"tp", 1.1},
            {"time_setup_msc", 1'700'000'100'000},
            {"comment", comment.toStdString()}};
}

// The inputs of the book in a form that a test can fill in a line or two.
struct Book {
    std::vector<PendingOrderRow> live;
    PendingOrderStates records;
    std::set<QString> held; // Tags and tickets under a cancel hold.
    QString hint;

    std::vector<PendingOrderBookRow> rows() const {
        return pending_order_book_rows(
            {.live_orders = live,
             .records = records,
             .account_key = ACCOUNT,
             .cancel_hold_active =
                 [this](const QString& tag, Ticket ticket, const QString&, const QString&) {
                     // Either the tag or the ticket is enough for a hold, so an order without a
                     // record can be held by its number.
                     return held.contains(tag) || held.contains(QString::number(ticket));
                 },
             .symbol_hint = [this](Ticket) { return hint; }});
    }
};

// The two rounds cover the two ways to match. Without a comment the record knows ticket 42; with
// one its ticket is 0 and the tag after "morvane-zell:" has to make the link.
TEST(PendingOrderBook, ARecordAndItsListedOrderAreOneRowWithTheRecordsLevelsAndTheOrdersTime) {
    for (const QString& comment : {QString(), QString("Morvane-magic morvane-zell:magic_a")}) {
        SCOPED_TRACE(comment.toStdString());
        Book book;
        PendingOrderState known = record("magic_a", comment.isEmpty() ? 42 : 0);
        known.tp.reset();
        book.records.put(known);
        book.live = {listed(order(42, comment))};
        const auto rows = book.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0].from_record);
        EXPECT_EQ(rows[0].client_tag, "magic_a");
        EXPECT_EQ(rows[0].ticket, 42);
        EXPECT_EQ(rows[0].symbol, "EURUSD");
        // The record's 1.08 and not the order's 1.0805: what the trader set wins over the listing.
        EXPECT_DOUBLE_EQ(rows[0].price, 1.08);
        EXPECT_DOUBLE_EQ(rows[0].volume, 0.4);
        EXPECT_EQ(rows[0].sl, 1.07);
        EXPECT_EQ(rows[0].tp, 1.1); // The record has none: the order's.
        // The order's setup time, 100 seconds after the record's placed_ms.
        EXPECT_EQ(rows[0].time_ms, 1'700'000'100'000);
        EXPECT_EQ(pending_order_kind_label(rows[0].kind), "BUY LIMIT");
    }
}

// Without a tag in the comment, the row's tag is made from the ticket, so 5 becomes "mt5-order-5".
// The leading "x" in the other comment shows that the tag may follow other text.
TEST(PendingOrderBook, AnOrderOfNoRecordIsListedUnderItsCommentTagOrItsTicket) {
    Book book;
    book.live = {listed(order(5)), listed(order(6, "x morvane-zell:classic_b"))};
    const auto rows = book.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].from_record);
    EXPECT_EQ(rows[0].client_tag, "mt5-order-5");
    EXPECT_EQ(rows[1].client_tag, "classic_b");
    EXPECT_DOUBLE_EQ(rows[0].volume, 0.3);
    EXPECT_EQ(rows[0].account_key, ACCOUNT);
}

// Every case starts from an empty book and has to end with no rows. Where a record and its order
// are both present, leaving out one must not bring up the other by itself.
TEST(PendingOrderBook, LeavesOutWhatMustNotBeShown) {
    struct Case {
        const char* name;
        std::function<void(Book&)> arrange;
    };
    const Case cases[] = {
        {"draft",
         [](Book& b) {
             b.records.put({.client_tag = "d", .symbol = "EURUSD", .price = 1.1, .state = "draft"});
         }},
        {"another account",
         [](Book& b) {
             // A valid record in all but its account key, so the account is the one reason left to
             // drop it.
             PendingOrderState other = record("o", 0);
             other.account_key = "demo:2002";
             b.records.put(other);
         }},
        {"held record",
         [](Book& b) {
             b.records.put(record("h", 0));
             b.held = {"h"};
         }},
        {"held order",
         [](Book& b) {
             b.live = {listed(order(9))};
             // This order has no record, so the hold is found by its ticket.
             b.held = {"9"};
         }},
        {"market match",
         [](Book& b) {
             b.records.put(record("m", 9));
             Json row = order(9);
             // The numeric type stays that of a pending order, so the type name and the market
             // flag have to decide. The matched record goes too, because its order is no longer
             // pending.
             row["type_name"] = "buy";
             row["is_market"] = true;
             b.live = {listed(row)};
         }},
        {"market row alone",
         [](Book& b) {
             Json row = order(9);
             // Here the numeric type alone marks the row as a market one.
             row["type"] = 0;
             b.live = {listed(row)};
         }},
        {"no symbol, with its order",
         [](Book& b) {
             PendingOrderState nameless = record("n", 9);
             // "-" counts as no symbol. Both sides carry it, so neither can lend the other a name.
             nameless.symbol = "-";
             b.records.put(nameless);
             Json row = order(9);
             row["symbol"] = "-";
             b.live = {listed(row)};
         }},
        {"market kind, with its order",
         [](Book& b) {
             PendingOrderState market = record("k", 9);
             // The listed order would be shown if it stood alone. It is matched to a record of a
             // market kind and must not come back as a row of its own.
             market.order_kind = OrderKind::Buy;
             b.records.put(market);
             b.live = {listed(order(9))};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Book book;
        c.arrange(book);
        EXPECT_TRUE(book.rows().empty());
    }
}

// An unreadable kind is not the same as a market kind: nothing says that the order has been
// filled, so the record stays visible. The second round adds a matching comment tag and expects
// the same result.
TEST(PendingOrderBook, AnOrderListedInAKindThatCannotBeReadLeavesItsRecordShown) {
    for (const QString& comment : {QString(), QString("x morvane-zell:magic_a")}) {
        SCOPED_TRACE(comment.toStdString());
        Book book;
        book.records.put(record("magic_a", 42));
        Json row = order(42, comment);
        row["type"] = 99;
        book.live = {listed(row)};
        const auto rows = book.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0].from_record);
        EXPECT_EQ(rows[0].ticket, 42);
        EXPECT_DOUBLE_EQ(rows[0].price, 1.08);
    }
}

TEST(PendingOrderBook, TwoRecordsOfOneTicketGiveTheFirstsRow) {
    Book book;
    book.records.put(record("first", 42, 1.08));
    book.records.put(record("second", 42, 1.09));
    book.live = {listed(order(42))};
    const auto rows = book.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].client_tag, "first");
}

// No order is listed for ticket 77, so the hint is the one source of a symbol. It is also put in
// upper case.
TEST(PendingOrderBook, ASymbolHintNamesARecordWithoutOne) {
    Book book;
    PendingOrderState nameless = record("n", 77);
    nameless.symbol.clear();
    book.records.put(nameless);
    book.hint = "gbpusd";
    const auto rows = book.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].symbol, "GBPUSD");
}

// Times are brought to milliseconds before sorting. Compared as they stand, 1'700'000'300 would
// seem far older than 1'700'000'100'000, though it is 200 seconds newer.
TEST(PendingOrderBook, SortsNewestFirstInMillisecondsWhateverTheUnitAndUntimedLast) {
    Book book;
    PendingOrderState untimed = record("untimed", 0);
    // A time of 0 means unknown and has to stay 0 in the row.
    untimed.placed_ms = 0;
    book.records.put(untimed);
    PendingOrderState seconds = record("seconds", 0);
    seconds.placed_ms = 1'700'000'300; // Seconds: newer than the order below.
    seconds.price = 1.2;
    book.records.put(seconds);
    book.live = {listed(order(42))}; // 1'700'000'100'000 ms.
    const auto rows = book.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].client_tag, "seconds");
    EXPECT_EQ(rows[1].client_tag, "mt5-order-42");
    EXPECT_EQ(rows[2].client_tag, "untimed");
    EXPECT_EQ(rows[2].time_ms, 0);

    // A broker's placement in milliseconds under the name for seconds, beside one in seconds.
    Json in_ms = order(43);
    in_ms.erase("time_setup_msc");
    in_ms["time_setup"] = 1'700'000'200'000;
    Json in_seconds = order(44);
    in_seconds.erase("time_setup_msc");
    in_seconds["time_setup"] = 1'700'000'250;
    // Replaces order 42 while both records stay, so four rows are expected: the record at 300
    // seconds, order 44 at 250, order 43 at 200, and the untimed record.
    book.live = {listed(in_ms), listed(in_seconds)};
    const auto listed_rows = book.rows();
    ASSERT_EQ(listed_rows.size(), 4u);
    EXPECT_EQ(listed_rows[1].client_tag, "mt5-order-44");
    EXPECT_EQ(listed_rows[2].client_tag, "mt5-order-43");
    EXPECT_EQ(listed_rows[2].time_ms, 1'700'000'200'000);
}

// The charts that redraw one after another read rows made once; every change of what the book is
// made of shows at the next redraw, and so does a cancel hold that runs out.
TEST(PendingLineBook, IsMadeOnceForTheChartsAndAnewAfterEveryChange) {
    FakeClock clock;
    TradeHolds holds(clock);
    LiveBook live;
    PendingOrderStates records;
    PendingLineBook lines;
    // Counts the questions about cancel holds. They are asked while rows are made, so an unchanged
    // count shows that the kept rows were used.
    int asked = 0;
    // Reads the book as a chart would at a redraw. The revisions and the account form the key that
    // decides whether the kept rows still hold.
    const auto rows = [&](const QString& account = ACCOUNT) {
        return lines
            .rows({.live_orders = live.pending_orders(),
                   .records = records,
                   .account_key = account,
                   .cancel_hold_active =
                       [&](const QString& tag, Ticket ticket, const QString& symbol,
                           const QString& of) {
                           ++asked;
                           return holds.pending_cancel_hold_active(tag, ticket, symbol, of);
                       }},
                  {records.revision(), live.pending_orders_revision(),
                   holds.cancel_holds_revision(), account})
            .size();
    };
    records.put(record("a", 42));
    // Order 42 joins record "a" and order 43 stands alone, which makes two rows.
    live.set_pending_orders({listed(order(42)), listed(order(43))}, 1);
    EXPECT_EQ(rows(), 2u);
    const int made = asked;
    // Seven more reads with the same key, so the count of questions must not move.
    for (int chart = 2; chart <= 8; ++chart)
        EXPECT_EQ(rows(), 2u);
    EXPECT_EQ(asked, made) << "made once for all eight charts";

    // A ticket of 0 matches no listed order, so this record adds a third row.
    records.put(record("b", 0, 1.07));
    EXPECT_EQ(rows(), 3u) << "a new record";
    // The time passed is 1 again, so it cannot tell this list from the last one. The list's
    // revision has to.
    live.set_pending_orders({listed(order(42))}, 1);
    EXPECT_EQ(rows(), 2u) << "an order gone, in a poll of the same time";
    holds.mark_recently_canceled("b", 0, "EURUSD", ACCOUNT, 1000ms);
    EXPECT_EQ(rows(), 1u) << "a cancel hold";
    // Nothing but the clock changes here, one millisecond past the hold of 1000 ms. The end of a
    // hold has to count as a change even though no call reports it.
    clock.advance(1001ms);
    EXPECT_EQ(rows(), 2u) << "the hold has run out";
    // Records "a" and "b" belong to demo:1001 and drop out, while order 42 is still listed and
    // becomes a row without a record.
    EXPECT_EQ(rows("demo:2002"), 1u) << "another account";
}

// Joins the two sources a chart draws from: the book's rows and the drafts it skips. The state is
// written "Draft" here and expected as "draft", so its case must not matter.
TEST(PendingOrderBook, TheChartLinesShowTheBooksOrdersAndTheDraftsItLeavesOut) {
    Book book;
    PendingOrderState draft = record("draft_a", 0, 1.07);
    draft.state = "Draft";
    book.records.put(draft);
    book.records.put(record("magic_a", 42));
    book.live = {listed(order(42, "morvane-zell:magic_a")), listed(order(43))};
    std::vector<PendingOrderBookRow> rows = book.rows();
    // Drafts are added after the book's rows, and the expected list relies on that order.
    std::ranges::move(pending_order_draft_rows(book.records), std::back_inserter(rows));
    const std::vector<PendingLineRow> lines = pending_line_rows_from_book(rows, book.records);
    std::vector<std::tuple<QString, int, QString>> seen;
    for (const PendingLineRow& line : lines)
        seen.emplace_back(line.client_tag, line.chart_id, line.state);
    // An order without a record belongs to no chart and gets chart id 0, while the other two keep
    // chart 1 from their records.
    EXPECT_EQ(seen, (std::vector<std::tuple<QString, int, QString>>{{"magic_a", 1, "placed"},
                                                                    {"mt5-order-43", 0, "placed"},
                                                                    {"draft_a", 1, "draft"}}));
    EXPECT_EQ(lines.back().price, 1.07);
    EXPECT_EQ(lines.back().order_kind, "buy_limit");
}

} // namespace
} // namespace morvane
