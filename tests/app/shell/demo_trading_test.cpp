// The demo engine inside the whole program, priced only by what the charts push.
#include "app/shell/ui/docks/edge_docks.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/storage/database.h"
#include "support/child_widget.h"
#include "support/workstation_fixture.h"
#include "trading/accounts/account_policy.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/demo/demo_engine.h"

#include <QDockWidget>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

namespace morvane {
namespace {

// DemoAccountTrading caches and selects the same number, 1001, so direct engine calls and the
// window act on one account.
const TradeSessionId SESSION = "demo:1001";

class DemoTrading : public WorkstationTest {
protected:
    DemoEngine& engine() { return *app().demo_engine; }

    // Stored prices open nothing, so this succeeds only once live bars have reached the engine.
    std::optional<OrderResult> buy_gold() {
        // It starts as a failure so that there is an error to print even if no attempt replaces
        // it.
        Result<OrderResult> opened = fail("not tried");
        const bool is_open = eventually(
            [&] {
                opened = engine().order_create(SESSION, {"XAUUSD", OrderKind::Buy, 0.1});
                return opened.has_value();
            },
            200ms);
        EXPECT_TRUE(is_open) << opened.error().message.toStdString();
        // An empty result lets the caller stop with its own assertion, since the expectation above
        // does not end the test.
        return is_open ? std::optional(*opened) : std::nullopt;
    }

    // Read from the table, because asking the engine would itself bring the account up to date.
    std::int64_t open_positions() {
        const auto count = store->database().read([](Sql& sql) {
            return sql.scalar("SELECT count(*) FROM demo_positions WHERE closed = 0").value();
        });
        return count.value();
    }
};

TEST_F(DemoTrading, TheChartsLiveBarsOpenAPositionAndCloseItAtItsLevel) {
    launch();
    const auto opened = buy_gold();
    ASSERT_TRUE(opened);

    // A level on each side of the entry means that either direction of the live price closes the
    // position, so the test need not know which way it moves.
    const auto levels = engine().position_modify(
        SESSION, {opened->position, {}, opened->price - 0.05, opened->price + 0.05});
    ASSERT_TRUE(succeeded(levels));
    // This wait reads only the table, so the close must come from the bars that the charts push
    // and not from a question to the engine.
    ASSERT_TRUE(eventually([&] { return open_positions() == 0; }, 500ms));
    EXPECT_TRUE(eventually([&] {
        return std::abs(engine().quote(SESSION, "XAUUSD")->bid - panel(0).last_price()->price) <
               1e-6;
    }));

    const ClosedTradeRow trade = engine().history_summary(SESSION).value().at(0);
    EXPECT_THAT(trade.close_reason, testing::AnyOf(DealReason::StopLoss, DealReason::TakeProfit));
    // A move of 0.05 on a volume of 0.1 makes 0.5 either way, which is 100 units per 1.0 of
    // volume: 0.05 * 0.1 * 100. The sign follows the level that was hit.
    EXPECT_NEAR(trade.profit, trade.close_reason == DealReason::StopLoss ? -0.5 : 0.5, 1e-6);
}

// The demo account is selected, as a trader would have left it, so that the window trades it.
class DemoAccountTrading : public DemoTrading {
protected:
    // The account and the selection are stored before the launch, because the program takes up its
    // selected account from the store as it starts.
    void SetUp() override {
        DemoTrading::SetUp();
        ASSERT_TRUE(succeeded(
            store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}})));
        ASSERT_TRUE(succeeded(store->state().set_state(SELECTED_TRADE_ACCOUNT_STATE_KEY,
                                                       make_morvane_demo_key("1001"))));
        launch();
        ASSERT_TRUE(charts_go_live());
    }

    NativeChartView& view() { return *panel(0).view(); }

    // A ticket that is no longer open counts as a volume of 0, so a wait on the volume need not
    // treat a closed position apart.
    double open_volume(Ticket ticket) {
        const auto positions = engine().positions(SESSION, "XAUUSD").value();
        const auto row = std::ranges::find(positions, ticket, &PositionRow::ticket);
        return row == positions.end() ? 0.0 : row->volume;
    }
};

TEST_F(DemoAccountTrading, ATradeLinesButtonsCloseThePositionInPartAndThenWhole) {
    QStringList toasts;
    QObject::connect(&app().status, &StatusMessages::toast_requested,
                     [&](const ToastRequest& toast) { toasts << toast.message; });
    const auto opened = buy_gold();
    ASSERT_TRUE(opened);
    const Ticket ticket = opened->position;

    // The action is accepted with blanks around it and in mixed case. Half of 0.1 is closed, which
    // leaves 0.05 under the same ticket.
    Q_EMIT view().trade_line_action_requested(ticket, "XAUUSD", " Close_50 ");
    ASSERT_TRUE(eventually([&] { return std::abs(open_volume(ticket) - 0.05) < 1e-9; }));

    Q_EMIT view().trade_line_action_requested(ticket, "XAUUSD", "close");
    ASSERT_TRUE(eventually([&] { return open_positions() == 0; }));
    ASSERT_TRUE(eventually(
        [&] { return toasts.contains(QString("Position closed (ticket=%1).").arg(ticket)); }));
    // The partial and the final close together make one row of history, not two.
    EXPECT_EQ(engine().history_summary(SESSION).value().size(), 1u);
}

TEST_F(DemoAccountTrading, APendingOrdersCancelOnTheChartCancelsItAtTheAccount) {
    ASSERT_TRUE(buy_gold());
    // The limit lies a tenth below the bid, for instance 1800 at a bid of 2000, so the moving
    // price does not fill the order during the test.
    const double below = engine().quote(SESSION, "XAUUSD")->bid * 0.9;
    const auto placed = engine().order_create(SESSION, {"XAUUSD", OrderKind::BuyLimit, 0.1, below});
    ASSERT_TRUE(succeeded(placed));
    const auto pending = [&] { return engine().pending_orders(SESSION, "XAUUSD").value().size(); };
    ASSERT_EQ(pending(), 1u);
    // The book is asked afresh on each call, so the same check serves before the cancel and inside
    // the toast handler.
    const auto listed = [&] {
        const auto& orders = app().live_book.pending_orders();
        return std::ranges::find(orders, placed->order, &PendingOrderRow::ticket) != orders.end();
    };
    // Without this wait the order might never have been listed, and the later check that it is
    // gone would prove nothing.
    ASSERT_TRUE(eventually(listed)) << "the live trades have polled it";
    // Stays empty until the cancel is announced, then keeps what the book held at that very
    // moment. Reading the book after the wait could hide a late removal, because a poll might have
    // dropped the order meanwhile.
    std::optional<bool> listed_when_said;
    QObject::connect(&app().status, &StatusMessages::toast_requested,
                     [&](const ToastRequest& toast) {
                         if (toast.message.startsWith("Pending order canceled"))
                             listed_when_said = listed();
                     });

    // The blank first argument and the padded, lower-case symbol must not keep the cancel from
    // reaching the order.
    Q_EMIT view().pending_order_cancel_requested(" ", placed->order, " xauusd ");
    EXPECT_TRUE(eventually([&] { return pending() == 0; }));
    ASSERT_TRUE(eventually([&] { return listed_when_said.has_value(); }));
    EXPECT_FALSE(*listed_when_said) << "the live trades drop it with the answer";
    EXPECT_EQ(open_positions(), 1) << "the position stays";
}

TEST_F(DemoAccountTrading, APositionIsClosedFromTheLiveTradesWindow) {
    const auto opened = buy_gold();
    ASSERT_TRUE(opened);
    window().docks().show_dock(EdgeDock::LiveTrades);
    auto* live = window().docks().dock(EdgeDock::LiveTrades)->findChild<LiveTradesView*>();
    ASSERT_NE(live, nullptr);
    const QTableWidget& table = live->table();
    ASSERT_TRUE(eventually([&] { return table.rowCount() == 1; }, 100ms));
    EXPECT_EQ(table.item(0, 0)->text(), QString::number(opened->position));

    // The cell holds a container and the button is found by name inside it, so the lookup does not
    // depend on the cell's layout.
    auto& button = child<QPushButton>(*table.cellWidget(0, LiveTradesView::ACTION_COLUMN),
                                      "liveTradesCloseBtn");
    ASSERT_TRUE(button.isEnabled());
    button.click();
    // Disabled while the close runs, then the row is gone from the account and the table.
    const auto& closing = child<QPushButton>(*table.cellWidget(0, LiveTradesView::ACTION_COLUMN),
                                             "liveTradesCloseBtn");
    EXPECT_FALSE(closing.isEnabled());
    EXPECT_EQ(closing.text(), "…");
    // Both are awaited together, because the table follows the account only after a later update.
    EXPECT_TRUE(eventually([&] { return open_positions() == 0 && table.rowCount() == 0; }));
    EXPECT_EQ(live->status_text(), "Monitoring 0 open position(s).");
    const std::vector<ClosedTradeRow> closed = engine().history_summary(SESSION).value();
    ASSERT_EQ(closed.size(), 1u);
    // A close from the window is recorded as the client's, unlike one by a stop or target.
    EXPECT_EQ(closed[0].close_reason, DealReason::Client);
}

// A stop or target removed from a position that the account could not find takes its lines off,
// but holds nothing back: should the position still be open, the next polls list and draw it.
TEST_F(DemoAccountTrading, APositionNotFoundForALevelCancelIsStillListedByTheNextPoll) {
    const auto opened = buy_gold();
    ASSERT_TRUE(opened);
    const Ticket ticket = opened->position;
    // Lines are matched by the ticket kept in their style, so shapes of other positions do not
    // count.
    const auto drawn = [&] {
        const auto& shapes = view().export_trade_positions_state().shapes;
        return std::ranges::any_of(shapes, [&](const drawings::DrawingShape& shape) {
            return shape.style.get(drawings::keys::TICKET) == ticket;
        });
    };
    ASSERT_TRUE(eventually(drawn));
    // Long enough after the open that an empty report is no longer taken for the account's lag.
    const Millis opened_at = clock.monotonic();
    // The age is measured on the test clock, which the wait moves on in steps of 100 ms.
    ASSERT_TRUE(eventually([&] { return clock.monotonic() - opened_at > 13s; }, 100ms));

    // The report is made by hand while the engine still holds the position, which is exactly the
    // case of a wrong "not found".
    app().lines_follow_up.position_missing(ticket, app().trade_account.monitor_account_key());
    const EpochMillis missed = app().live_book.last_update_ms();
    // An update more than 500 ms newer is required, so that the checks rest on a poll after the
    // report and not on the book as it stood.
    ASSERT_TRUE(eventually([&] { return app().live_book.last_update_ms() > missed + 500; }));
    EXPECT_EQ(app().live_book.positions().size(), 1u);
    EXPECT_TRUE(drawn());
}

// An open's lines are sent at once: the lines' wait for more changes is for the polls.
TEST_F(DemoAccountTrading, AnOpenedPositionsLinesAreDrawnWithoutTheLinesWait) {
    const double price = panel(0).last_price()->price;
    // No order is placed and the ticket is made up, so no poll of the account can supply these
    // lines: they can only come from this call.
    app().lines_follow_up.position_opened(
        {.chart_id = view().chart_id(),
         .symbol = "XAUUSD",
         .volume = 0.1,
         .ticket = 4242,
         .entry = price,
         .sl = price - 1.0,
         .account_key = app().trade_lines_host.current_account_key()});
    const auto drawn = [&] { return !view().export_trade_positions_state().shapes.isEmpty(); };
    // Advancing by 0 ms runs what is already due, and the event loop delivers queued calls. Work
    // booked for any later time stays undone, so a delayed drawing would fail after the 20 turns.
    for (int turn = 0; turn < 20 && !drawn(); ++turn) {
        scheduler.advance(0ms);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(drawn()) << "without the clock moving on";
}

} // namespace
} // namespace morvane
