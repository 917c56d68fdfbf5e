// The pending-order lines that the charts draw, against what the Pendings book lists.
#include "support/workstation_fixture.h"
#include "trading/model/row_readers.h"

namespace morvane {
namespace {

// Feeds one locally placed order and three broker rows into the application, then compares the
// resulting lines with both sources.
TEST_F(WorkstationTest, PendingOrderLinesAreTheBooksOrders) {
    launch();
    Services& s = app();
    // Placed here, its ticket not yet known; the broker already lists it under its tag.
    s.pending_orders.put({.client_tag = "magic_a",
                          .chart_id = 1,
                          .symbol = "XAUUSD",
                          .volume = 0.2,
                          .order_kind = OrderKind::BuyLimit,
                          .price = 2400.5});
    // The type is MetaTrader's order number: 0 is a market buy, 2 a buy limit and 3 a sell limit.
    const auto order = [](Ticket ticket, int type, const char* comment) {
        return pending_order_row_from({{"ticket", ticket},
                                       {"symbol", "XAUUSD"},
                                       {"type", type},
                                       {"volume_current", 0.2},
                                       {"price_open", 2400.5},
                                       {"comment", comment}});
    };
    // The comment of 42 ends in the local order's tag, which ties the two together. The others
    // carry no tag.
    s.live_book.set_pending_orders(
        {order(42, 2, "Morvane-magic morvane-zell:magic_a"), order(43, 0, ""), order(44, 3, "")},
        1'700'000'000'000);

    const std::vector<PendingLineRow> lines = s.trade_lines_host.pending_line_rows();
    ASSERT_EQ(lines.size(), 2u) << "one line per listed pending order, none for a market row";
    // The local order and ticket 42 make one line, which has the chart from the first and the
    // ticket from the second.
    EXPECT_EQ(lines[0].client_tag, "magic_a");
    EXPECT_EQ(lines[0].order_ticket, 42);
    EXPECT_EQ(lines[0].chart_id, 1);
    // Without a tag the name is made from the ticket, and chart 0 means that no chart placed the
    // order.
    EXPECT_EQ(lines[1].client_tag, "mt5-order-44");
    EXPECT_EQ(lines[1].order_kind, "sell_limit");
    EXPECT_EQ(lines[1].side, Side::Sell);
    EXPECT_EQ(lines[1].chart_id, 0);
    window().close();
}

} // namespace
} // namespace morvane
