#include "trade_lines_fixture.h"

#include "chart/drawings/model/shape_tags.h"
#include "trading/accounts/live_book.h"
#include "trading/lines/trade_holds.h"
#include "trading/lines/ui/gateway_trade_lines.h"
#include "trading/lines/ui/trade_line_steps.h"
#include "trading/model/row_readers.h"
#include "trading/model/trade_session.h"

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

PendingOrderRow order(Ticket ticket, const QString& symbol, double price,
                      const QString& comment = {}, OrderKind kind = OrderKind::BuyLimit) {
    PendingOrderRow row;
    row.ticket = ticket;
    row.symbol = symbol;
    row.kind = kind;
    row.volume = 0.2;
    row.price = price;
    row.comment = comment;
    return row;
}

PositionRow position(Ticket ticket, const QString& symbol, double open,
                     const QString& comment = {}) {
    PositionRow row;
    row.ticket = ticket;
    row.symbol = symbol;
    row.side = Side::Buy;
    row.volume = 0.1;
    row.price_open = open;
    row.comment = comment;
    return row;
}

class Reconcile : public TradeLinesFixture {
protected:
    Reconcile() {
        steps.set_pending_records(&records);
        steps.set_holds(&holds);
    }

    // The lines that the records give, as order entry hands them to the flush.
    void lines_from_records() {
        host.pending.clear();
        for (const auto& [tag, record] : records.records) {
            PendingLineRow row;
            row.client_tag = tag;
            row.chart_id = record.found.chart_id;
            row.symbol = record.symbol;
            row.order_kind = "buy_limit";
            row.side = Side::Buy;
            row.price = record.found.price;
            row.account_key = record.account;
            row.order_ticket = record.found.order_ticket;
            row.state = "placed";
            host.pending.push_back(row);
        }
    }
    std::set<int> apply(const std::vector<PositionRow>& positions,
                        const std::vector<PendingOrderRow>& orders) {
        const std::set<int> touched = steps.reconcile(ACCOUNT, positions, orders);
        lines_from_records();
        scheduler.advance(500ms);
        return touched;
    }
    static QStringList order_lines(const NativeChartView& view) {
        QStringList tags;
        for (const drawings::DrawingShape& shape : view.export_drawings_state().shapes) {
            if (shape.style.get(keys::TAG) == drawings::TAG_PENDING_ORDER_LINE)
                tags << shape.style.get(keys::CLIENT_TAG) + "/" + shape.style.get(keys::ROLE);
        }
        return tags;
    }

    FakeRecords records;
    TradeHolds holds{clock};
    ClassicLatency latency{clock};
    TradeLineSteps steps{lines, host, latency};
};

TEST_F(Reconcile, PolledOrdersFindTheirRecordsAndCharts) {
    NativeChartView& one = host.open(1, "EURUSD");
    NativeChartView& two = host.open(2, "EURUSD");
    host.open(3, "XAUUSD");
    host.last_interacted = 2;
    // Known by its ticket, its chart kept; unknown, named after its ticket on the trader's chart.
    records.records["kept"] = {{.chart_id = 1, .order_ticket = 11, .price = 1.05}, "EURUSD", ""};
    const std::set<int> touched =
        apply({}, {order(11, "eurusd", 1.06), order(12, "EURUSD", 1.07), order(13, "USDCAD", 1.3),
                   order(0, "EURUSD", 1.0), order(14, "", 1.0)});
    EXPECT_EQ(touched, (std::set<int>{1, 2}));
    EXPECT_EQ(records.records.at("kept").found.price, 1.06);
    EXPECT_EQ(records.records.at("mt5-order-12").found.chart_id, 2);
    // No chart shows USDCAD: the record stands without one; no ticket or no symbol: nothing.
    EXPECT_EQ(records.records.at("mt5-order-13").found.chart_id, 0);
    EXPECT_EQ(records.records.size(), 3u);
    EXPECT_EQ(order_lines(one), QStringList{"kept/order"});
    EXPECT_EQ(order_lines(two), QStringList{"mt5-order-12/order"});

    // A market row, or one of no known kind without a record's kind to fall back on, is no
    // pending order: its line and record go. One of no price is skipped but still listed.
    PendingOrderRow unknown = order(16, "EURUSD", 1.07);
    unknown.kind_is_known = false;
    records.records["mt5-order-16"] = {{.order_ticket = 16, .price = 1.07}, "EURUSD", ""};
    PendingOrderRow unpriced = order(11, "EURUSD", 0);
    unpriced.kind_is_known = false; // The record's kind stands in.
    // A row that says it is a market order, whatever kind its record had.
    const PendingOrderRow market = pending_order_row_from(
        {{"ticket", 17}, {"symbol", "EURUSD"}, {"type", "market"}, {"price_open", 1.07}});
    records.records["mt5-order-17"] = {
        {.order_ticket = 17, .price = 1.07, .order_kind = OrderKind::BuyLimit}, "EURUSD", ""};
    // One that only names its side: the record's kind stands in.
    const PendingOrderRow sided = pending_order_row_from(
        {{"ticket", 18}, {"symbol", "EURUSD"}, {"side", "buy"}, {"price_open", 1.07}});
    records.records["mt5-order-18"] = {
        {.order_ticket = 18, .price = 1.07, .order_kind = OrderKind::BuyLimit}, "EURUSD", ""};
    host.last_interacted = 0;
    apply({position(5, "EURUSD", 1.1, "morvane-zell:mt5-order-12"),
           position(6, "EURUSD", 1.1, "morvane-zell:kept")},
          {unpriced, unknown, market, sided, order(15, "EURUSD", 1.08, {}, OrderKind::Sell)});
    // Order 12 became position 5, which stands on the order's chart and takes its line away.
    EXPECT_EQ(records.dropped,
              (QStringList{"mt5-order-16", "mt5-order-17", "mt5-order-15", "mt5-order-12"}));
    EXPECT_EQ(lines.get_position_snapshot(5, ACCOUNT).chart_ids, std::vector<int>{2});
    EXPECT_EQ(order_lines(two), QStringList{});
    EXPECT_EQ(order_lines(one), (QStringList{"kept/order", "mt5-order-18/order"}));
}

TEST_F(Reconcile, APositionDropsTheOrderItCameFromOnceTheOrderIsNoLongerListed) {
    host.open(1, "EURUSD");
    apply({}, {order(11, "EURUSD", 1.05, "morvane-zell:a"),
               order(12, "EURUSD", 1.04, "morvane-zell:b")});
    ASSERT_EQ(records.records.size(), 2u);
    // Order b filled; order a is still listed beside a position carrying its tag.
    apply({position(5, "EURUSD", 1.04, "morvane-zell:b"),
           position(6, "EURUSD", 1.05, "morvane-zell:a")},
          {order(11, "EURUSD", 1.05, "morvane-zell:a")});
    EXPECT_EQ(records.dropped, QStringList{"b"});
    EXPECT_TRUE(records.records.contains("a"));
}

TEST_F(Reconcile, AnOrderUnderACancelHoldIsLeftAlone) {
    NativeChartView& view = host.open(1, "EURUSD");
    holds.mark_recently_canceled("c", 0, "EURUSD", ACCOUNT);
    apply({}, {order(11, "EURUSD", 1.05, "morvane-zell:c"), order(12, "EURUSD", 1.04)});
    EXPECT_EQ(records.records.size(), 1u);
    EXPECT_EQ(order_lines(view), QStringList{"mt5-order-12/order"});
}

// A broker gateway session's stream applied to the lines at once.
class FastPath : public Reconcile {
protected:
    // The update as the monitor applies it after the fast path: the window's positions become
    // the incoming rows, kept where the partial-close hold keeps them (none here).
    void update(const std::vector<PositionRow>& rows) {
        gateway.apply_fast_trade_visuals(session, ACCOUNT, rows, {}, false);
        book.set_positions(rows);
        book.set_snapshot_account_key(ACCOUNT);
        scheduler.advance(500ms);
    }
    std::vector<Ticket> drawn() const {
        std::vector<Ticket> tickets;
        for (const Ticket ticket : {1, 2, 3}) {
            if (!lines.get_position_snapshot(ticket, ACCOUNT).chart_ids.empty())
                tickets.push_back(ticket);
        }
        return tickets;
    }

    TradeSessionId session = BROKER_GATEWAY_HOST + ":7";
    LiveBook book;
    GatewayTradeLines gateway{{lines, steps, holds, latency, book}};
};

TEST_F(FastPath, LaggingReportsKeepPositionsDrawnAMomentButNotForever) {
    NativeChartView& view = host.open(1, "EURUSD");
    update({position(1, "EURUSD", 1.1)});
    EXPECT_EQ(shown(view).size(), 1);
    // Empty within 12 s of the open: still drawn.
    update({});
    EXPECT_EQ(drawn(), std::vector<Ticket>{1});
    update({position(1, "EURUSD", 1.1)});

    // One ticket swapped for another: the vanished one stays drawn for this update.
    update({position(2, "EURUSD", 1.2)});
    EXPECT_EQ(drawn(), (std::vector<Ticket>{1, 2}));
    // The next update misses it too, whether it comes by the stream or by a poll.
    update({position(2, "EURUSD", 1.2)});
    EXPECT_EQ(drawn(), std::vector<Ticket>{2});

    update({position(3, "EURUSD", 1.3)});
    EXPECT_EQ(drawn(), (std::vector<Ticket>{2, 3}));
    steps.reconcile_trade_visuals(ACCOUNT, {position(3, "EURUSD", 1.3)}, {});
    EXPECT_EQ(drawn(), std::vector<Ticket>{3});
    scheduler.advance(500ms);
    EXPECT_EQ(shown(view).size(), 1);
}

TEST_F(FastPath, OnlyGatewaySessionsTakeIt) {
    host.open(1, "EURUSD");
    session = DEMO_SESSION_PREFIX + "7";
    update({position(1, "EURUSD", 1.1)});
    EXPECT_TRUE(drawn().empty());
}

} // namespace
} // namespace morvane::test
