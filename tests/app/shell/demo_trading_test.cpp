// The demo engine inside the whole program, priced only by what the charts push.
#include "app/shell/ui/docks/edge_docks.h"
#include "data/storage/database.h"
#include "support/child_widget.h"
#include "support/workstation_fixture.h"
#include "trading/accounts/ui/live_trades_view.h"
#include "trading/demo/demo_engine.h"

#include <QDockWidget>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

namespace morvane {
namespace {

const TradeSessionId SESSION = "demo:1001";

class DemoTrading : public WorkstationTest {
protected:
    DemoEngine& engine() { return *app().demo_engine; }

    // Stored prices open nothing, so this succeeds only once live bars have reached the engine.
    std::optional<OrderResult> buy_gold() {
        Result<OrderResult> opened = fail("not tried");
        const bool is_open = eventually(
            [&] {
                opened = engine().order_create(SESSION, {"XAUUSD", OrderKind::Buy, 0.1});
                return opened.has_value();
            },
            200ms);
        EXPECT_TRUE(is_open) << opened.error().message.toStdString();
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

    const auto levels = engine().position_modify(
        SESSION, {opened->position, {}, opened->price - 0.05, opened->price + 0.05});
    ASSERT_TRUE(succeeded(levels));
    ASSERT_TRUE(eventually([&] { return open_positions() == 0; }, 500ms));
    EXPECT_TRUE(eventually([&] {
        return std::abs(engine().quote(SESSION, "XAUUSD")->bid - panel(0).last_price()->price) <
               1e-6;
    }));

    const ClosedTradeRow trade = engine().history_summary(SESSION).value().at(0);
    EXPECT_THAT(trade.close_reason, testing::AnyOf(DealReason::StopLoss, DealReason::TakeProfit));
    EXPECT_NEAR(trade.profit, trade.close_reason == DealReason::StopLoss ? -0.5 : 0.5, 1e-6);
}

TEST_F(DemoTrading, APositionIsClosedFromTheLiveTradesWindow) {
    ASSERT_TRUE(succeeded(
        store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}})));
    ASSERT_TRUE(succeeded(
        store->state().set_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, make_morvane_demo_key("1001"))));
    launch();
    const auto opened = buy_gold();
    ASSERT_TRUE(opened);
    window().docks().show_dock(EdgeDock::LiveTrades);
    auto* view = window().docks().dock(EdgeDock::LiveTrades)->findChild<LiveTradesView*>();
    ASSERT_NE(view, nullptr);
    const QTableWidget& table = view->table();
    ASSERT_TRUE(eventually([&] { return table.rowCount() == 1; }, 100ms));
    EXPECT_EQ(table.item(0, 0)->text(), QString::number(opened->position));

    auto& button = child<QPushButton>(*table.cellWidget(0, LiveTradesView::ACTION_COLUMN),
                                      "liveTradesCloseBtn");
    ASSERT_TRUE(button.isEnabled());
    button.click();
    // Disabled while the close runs, then the row is gone from the account and the table.
    const auto& closing = child<QPushButton>(*table.cellWidget(0, LiveTradesView::ACTION_COLUMN),
                                             "liveTradesCloseBtn");
    EXPECT_FALSE(closing.isEnabled());
    EXPECT_EQ(closing.text(), "…");
    EXPECT_TRUE(eventually([&] { return open_positions() == 0 && table.rowCount() == 0; }));
    EXPECT_EQ(view->status_text(), "Monitoring 0 open position(s).");
    const std::vector<ClosedTradeRow> closed = engine().history_summary(SESSION).value();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].close_reason, DealReason::Client);
}

} // namespace
} // namespace morvane
