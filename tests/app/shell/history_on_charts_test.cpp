// The closed trades of the demo account drawn on the charts of their symbol, from the Trade
// History window.
#include "chart/trade_marks/ui/history_markers_item.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/loading/loading_events.h"
#include "support/child_widget.h"
#include "support/qt_warnings.h"
#include "support/workstation_fixture.h"
#include "trading/accounts/ui/trade_table_widgets.h"
#include "trading/demo/demo_engine.h"
#include "trading/history/ui/trade_history_view.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QTest>

namespace morvane::test {
namespace {

const TradeSessionId SESSION = "demo:1001";

class HistoryOnCharts : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        add_plan("HC3", {{"XAUUSD", "M1"}, {"EURUSD", "M1"}, {"XAUUSD", "H1"}});
        ASSERT_TRUE(succeeded(
            store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}})));
        launch();
        ASSERT_TRUE(charts_go_live());
        app().trade_account.select_demo("1001");
    }

    DemoEngine& engine() { return *app().demo_engine; }

    // A gold trade with a stop-loss that the live trades monitor saw before it closed.
    Ticket close_gold_trade() {
        Result<OrderResult> opened = fail("not tried");
        EXPECT_TRUE(eventually(
            [&] {
                const auto quote = engine().quote(SESSION, "XAUUSD");
                if (!quote)
                    return false;
                opened = engine().order_create(
                    SESSION, {.symbol = "XAUUSD", .volume = 0.1, .sl = quote->bid - 5});
                return opened.has_value();
            },
            200ms));
        if (!opened)
            return 0;
        const Ticket ticket = opened->position;
        const MonitorAccountKey key = app().trade_account.monitor_account_key();
        EXPECT_TRUE(eventually(
            [&] {
                const Json trace = app().level_traces.trace(key, ticket);
                return trace.is_object() && trace.contains("sl_events") &&
                       !trace["sl_events"].empty();
            },
            100ms));
        EXPECT_TRUE(succeeded(engine().position_close(SESSION, {.ticket = ticket})));
        return ticket;
    }

    TradeHistoryView& history_window() {
        window().docks().show_dock(EdgeDock::TradeHistory);
        return *qobject_cast<TradeHistoryView*>(
            window().docks().dock(EdgeDock::TradeHistory)->widget());
    }

    const QList<HistoryTradeOverlayPayload>& marks(int slot) {
        return panel(slot).view()->trade_marks().history_markers().trades();
    }

    const AllowedQtWarning no_sound_server{"PulseAudio"};
};

TEST_F(HistoryOnCharts, TheSwitchDrawsEachChartsOwnClosedTradesAndClearsThemAll) {
    const Ticket ticket = close_gold_trade();
    ASSERT_GT(ticket, 0);
    TradeHistoryView& history = history_window();
    ASSERT_TRUE(eventually([&] { return app().trade_history.rows().size() == 1; }, 100ms));
    // Off at the start.
    EXPECT_FALSE(history.show_on_chart());
    EXPECT_TRUE(marks(0).isEmpty());

    auto& show = child<QCheckBox>(history, "tradeHistoryShowOnChartCheck");
    ASSERT_TRUE(show.isEnabled());
    show.click();
    ASSERT_EQ(marks(0).size(), 1);
    EXPECT_EQ(marks(0)[0].trade_id, ticket);
    EXPECT_EQ(marks(0)[0].kind, "rr");
    EXPECT_EQ(marks(0)[0].candles, 3);
    EXPECT_FALSE(marks(0)[0].highlighted);
    EXPECT_EQ(marks(2).size(), 1);
    EXPECT_TRUE(marks(1).isEmpty());
    EXPECT_FALSE(panel(0).view()->trade_marks().history_markers().plans().empty());

    // A pick in the table moves the highlight; a chart that gets the symbol draws it too.
    RowOutlineTableWidget& table = history.table();
    ASSERT_EQ(table.rowCount(), 1);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualItemRect(table.item(0, 0)).center());
    EXPECT_TRUE(marks(0)[0].highlighted);
    std::optional<bool> drawn_when_rendered;
    QObject::connect(&app().loading.events(), &LoadingEvents::chart_rendered, &window(),
                     [&](int slot) {
                         if (slot == 1 && panel(1).symbol() == "XAUUSD" && !drawn_when_rendered)
                             drawn_when_rendered = marks(1).size() == 1;
                     });
    panel(1).pick("XAUUSD");
    ASSERT_TRUE(eventually([&] { return drawn_when_rendered.has_value(); }, 50ms));
    EXPECT_TRUE(*drawn_when_rendered);
    ASSERT_EQ(marks(1).size(), 1);
    EXPECT_TRUE(marks(1)[0].highlighted);

    show.click();
    EXPECT_FALSE(history.show_on_chart());
    for (const int slot : {0, 1, 2})
        EXPECT_TRUE(marks(slot).isEmpty()) << slot;
    EXPECT_TRUE(panel(0).view()->trade_marks().history_markers().plans().empty());
}

} // namespace
} // namespace morvane::test
