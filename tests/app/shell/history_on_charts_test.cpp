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
#include "trading/orders/position_actions.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QTest>

namespace morvane::test {
namespace {

// The same account is selected in SetUp, so trades opened straight through the engine are seen by
// the monitor and the history.
const TradeSessionId SESSION = "demo:1001";

// Gold is on slots 0 and 2 and EURUSD on slot 1, which lets the tests check both that marks reach
// each chart of a symbol and that they stay off the others.
class HistoryOnCharts : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        add_plan("HC3", {{"XAUUSD", "M1"}, {"EURUSD", "M1"}, {"XAUUSD", "H1"}});
        // The second account is there for the test that switches accounts while an order is on its
        // way.
        ASSERT_TRUE(succeeded(store->demo_accounts().replace_demo_accounts_cache(
            {Json{{"account_no", "1001"}}, Json{{"account_no", "1002"}}})));
        launch();
        ASSERT_TRUE(charts_go_live());
        app().trade_account.select_demo("1001");
    }

    DemoEngine& engine() { return *app().demo_engine; }

    // A gold trade with a stop-loss that the live trades monitor has seen.
    Ticket open_gold_trade() {
        // Retried until both a quote and an order succeed, since the engine has no live price at
        // first. The stop is set 5 below the bid, so 2395 at a bid of 2400. A failure returns
        // ticket 0, which callers must check.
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
        // The order alone is not enough: the tests need the first stop event in the trace, and
        // that is written only after the monitor has seen the position.
        EXPECT_TRUE(eventually(
            [&] {
                const Json trace = app().level_traces.trace(key, ticket);
                return trace.is_object() && trace.contains("sl_events") &&
                       !trace["sl_events"].empty();
            },
            100ms));
        return ticket;
    }
    Ticket close_gold_trade() {
        const Ticket ticket = open_gold_trade();
        if (ticket > 0)
            EXPECT_TRUE(succeeded(engine().position_close(SESSION, {.ticket = ticket})));
        return ticket;
    }
    // Gives a null value when there is no trace or no event yet, so callers can look up fields
    // without checking first.
    Json last_sl_event(Ticket ticket) {
        const Json trace =
            app().level_traces.trace(app().trade_account.monitor_account_key(), ticket);
        const Json& events = field(trace, "sl_events");
        return events.is_array() && !events.empty() ? events.back() : Json();
    }

    // The dock is shown before its widget is taken, so this also counts as the showing that reads
    // the account's saved settings.
    TradeHistoryView& history_window() {
        window().docks().show_dock(EdgeDock::TradeHistory);
        return *qobject_cast<TradeHistoryView*>(
            window().docks().dock(EdgeDock::TradeHistory)->widget());
    }

    // This refers to the chart's current list, so the tests call it anew after each change instead
    // of keeping the result.
    const QList<HistoryTradeOverlayPayload>& marks(int slot) {
        return panel(slot).view()->trade_marks().history_markers().trades();
    }

    // Lets Qt warnings that mention PulseAudio pass while the fixture lives, so a machine without
    // a sound server does not fail these tests.
    const AllowedQtWarning no_sound_server{"PulseAudio"};
};

// The trader moves a stop and, before it goes through, switches to another account whose position
// has the same ticket: the move is traced for the position it was made on.
TEST_F(HistoryOnCharts, AStopMovedJustBeforeAnAccountSwitchIsTracedForTheAccountItWasSentFor) {
    const Ticket ticket = open_gold_trade();
    ASSERT_GT(ticket, 0);
    const MonitorAccountKey first = app().trade_account.monitor_account_key();
    const double stop =
        field(app().level_traces.trace(first, ticket), "last_live_sl").get<double>();
    // The call returns before the account has answered, and the switch follows with no turn of the
    // event loop between, so the answer arrives while the other account is selected.
    app().position_actions.proxy_position_modify(ticket, "XAUUSD", stop - 2, std::nullopt);
    app().trade_account.select_demo("1002");
    const MonitorAccountKey second = app().trade_account.monitor_account_key();
    ASSERT_FALSE(second.isEmpty());
    ASSERT_NE(second, first);
    // The second account is given a position with the same ticket but another symbol and stop.
    // Ticket alone can then not tell the two apart, only the account key can.
    app().level_traces.track(
        second, std::vector{PositionRow{.ticket = ticket, .symbol = "EURUSD", .sl = 1.07}});
    // Kept from before the answer, to show afterwards that the second trace has not changed.
    const Json theirs = app().level_traces.trace(second, ticket);

    const auto stop_events = [&](const MonitorAccountKey& key) {
        return field(app().level_traces.trace(key, ticket), "sl_events");
    };
    // Until the answer is in one trace or the other.
    ASSERT_TRUE(eventually(
        [&] {
            return stop_events(first).size() == 2 ||
                   stop_events(second) != field(theirs, "sl_events");
        },
        100ms));
    const Json now = app().level_traces.trace(second, ticket);
    EXPECT_EQ(field(now, "sl_events"), field(theirs, "sl_events")) << now.dump();
    // Nothing may be left waiting on the second account either, or its next poll could be taken
    // for the moved stop.
    EXPECT_FALSE(now.contains("pending_sl_value")) << now.dump();
    EXPECT_EQ(field(now, "symbol"), "EURUSD");
    const Json ours = stop_events(first);
    // The first event is the stop set at the open, the second the move. A stop 2 lower on this
    // trade risks more, hence "worse".
    ASSERT_EQ(ours.size(), 2u) << ours.dump();
    EXPECT_EQ(ours[1]["source"], "modify");
    EXPECT_NEAR(ours[1]["value"].get<double>(), stop - 2, 1e-6);
    EXPECT_EQ(ours[1]["direction"], "worse");
}

// The window is built ahead, hidden, once a chart shows its bars, and follows the trades while
// hidden: its first showing has its rows, its status and its totals in the turn that shows it.
TEST_F(HistoryOnCharts, TheHistoryWindowIsBuiltAheadHiddenAndShowsItsTradesAtItsFirstShowing) {
    EdgeDocks& docks = window().docks();
    // The dock is null until the window has been built, so its presence is waited for without
    // showing it.
    ASSERT_TRUE(eventually([&] { return docks.dock(EdgeDock::TradeHistory) != nullptr; }, 50ms));
    EXPECT_FALSE(docks.is_shown(EdgeDock::TradeHistory));
    auto& history = *qobject_cast<TradeHistoryView*>(docks.dock(EdgeDock::TradeHistory)->widget());
    EXPECT_FALSE(history.isVisible());

    const Ticket ticket = close_gold_trade();
    ASSERT_GT(ticket, 0);
    app().trade_history.refresh();
    // All three must hold: the row has come, no request is running, and the table has finished
    // filling itself over several turns.
    ASSERT_TRUE(eventually(
        [&] {
            return app().trade_history.rows().size() == 1 && !app().trade_history.in_flight() &&
                   !history.writing_in_turns();
        },
        50ms));
    EXPECT_EQ(history.table().rowCount(), 1);
    EXPECT_FALSE(docks.is_shown(EdgeDock::TradeHistory));
    // The account's saved settings are read at the first showing, not at the build: the account
    // may have been another then.
    const QString saved_candles =
        "trade_history_pref:" + app().trade_account.selection().key + ":rr_candles";
    ASSERT_TRUE(succeeded(store->state().set_state(saved_candles, "9")));

    docks.show_dock(EdgeDock::TradeHistory);
    // From here on nothing is waited for: the window must be complete in the call that shows it.
    ASSERT_TRUE(history.isVisible());
    EXPECT_EQ(app().trade_history.rr_candles(), 9);
    RowOutlineTableWidget& table = history.table();
    EXPECT_TRUE(table.viewport()->isVisible());
    ASSERT_EQ(table.rowCount(), 1);
    // The first cell carries the trade's data as a map, and the id in it is the position's ticket.
    EXPECT_EQ(table.item(0, 0)->data(Qt::UserRole).toMap().value("trade_id").toLongLong(), ticket);
    EXPECT_EQ(history.status_text(), "Showing 1 closed trade(s).");
    EXPECT_TRUE(history.hint_text().contains("Trades 1")) << history.hint_text().toStdString();
}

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
    // The marks are there as soon as the click returns, without a wait.
    ASSERT_EQ(marks(0).size(), 1);
    EXPECT_EQ(marks(0)[0].trade_id, ticket);
    EXPECT_EQ(marks(0)[0].kind, "rr");
    EXPECT_EQ(marks(0)[0].candles, 3);
    EXPECT_FALSE(marks(0)[0].highlighted);
    // The H1 gold chart gets the trade as well, the EURUSD chart does not.
    EXPECT_EQ(marks(2).size(), 1);
    EXPECT_TRUE(marks(1).isEmpty());
    EXPECT_FALSE(panel(0).view()->trade_marks().history_markers().plans().empty());

    // A pick in the table moves the highlight; a chart that gets the symbol draws it too.
    RowOutlineTableWidget& table = history.table();
    ASSERT_EQ(table.rowCount(), 1);
    // The item's rectangle is in the viewport's coordinates, so the click has to go to the
    // viewport and not to the table.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualItemRect(table.item(0, 0)).center());
    EXPECT_TRUE(marks(0)[0].highlighted);
    // Remembers only the first rendering in which slot 1 already shows XAUUSD. Renderings of its
    // former symbol are passed over, and marks added after that first one cannot hide a late
    // drawing.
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
    // The highlight was picked before this chart had the symbol and must come along with the
    // marks.
    EXPECT_TRUE(marks(1)[0].highlighted);

    show.click();
    EXPECT_FALSE(history.show_on_chart());
    for (const int slot : {0, 1, 2})
        EXPECT_TRUE(marks(slot).isEmpty()) << slot;
    EXPECT_TRUE(panel(0).view()->trade_marks().history_markers().plans().empty());
}

TEST_F(HistoryOnCharts, AStopChangedFromTheProgramIsTracedBeforeAnyPollSeesIt) {
    const Ticket ticket = open_gold_trade();
    ASSERT_GT(ticket, 0);
    // Moved up by 1 from the traced stop, so the new value differs from the one the trace already
    // ends with.
    const double stop = as_number(field(last_sl_event(ticket), "value")).value_or(0) + 1;
    std::optional<Json> traced;
    // The trace is read inside the callback, at the moment the answer is given. Reading it after
    // the wait would let a poll fill it in and hide a missing entry.
    app().position_actions.proxy_position_modify(ticket, "XAUUSD", stop, {}, [&](bool ok) {
        EXPECT_TRUE(ok);
        traced = last_sl_event(ticket);
    });
    ASSERT_TRUE(eventually([&] { return traced.has_value(); }, 10ms));
    EXPECT_EQ(as_number(field(*traced, "value")), stop);
    EXPECT_EQ(as_text(field(*traced, "source")), "modify");
}

TEST_F(HistoryOnCharts, TheLatencySelfTestFindsItsChartAndSendsFromIt) {
    // Gold is on two charts and the first one, slot 0, is chosen. A symbol on no chart gives an
    // empty result.
    WorkstationLatencyTestHost& host = app().latency_test_host;
    const auto gold = host.chart("XAUUSD");
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->panel_index, 0);
    EXPECT_EQ(gold->chart_id, panel(0).chart_id());
    const auto euro = host.chart("EURUSD");
    ASSERT_TRUE(euro);
    EXPECT_EQ(euro->panel_index, 1);
    EXPECT_FALSE(host.chart("USDJPY"));
    EXPECT_TRUE(host.can_trade());

    // The classic order of the test opens a position on the demo account, once its market is live.
    ASSERT_GT(open_gold_trade(), 0);
    host.trade_action(gold->chart_id, {{"symbol", "XAUUSD"},
                                       {"side", "sell"},
                                       {"trade_type", "market"},
                                       {"volume", 0.02},
                                       {"price", gold->last_price},
                                       {"last_price", gold->last_price}});
    // Looks for the sell side to tell the host's order from the trade opened above. A failed read
    // counts as not sold yet, and the wait tries again.
    const auto sold = [&]() -> std::optional<PositionRow> {
        const auto open = engine().positions(SESSION, "XAUUSD");
        if (open) {
            for (const PositionRow& row : *open) {
                if (row.side == Side::Sell)
                    return row;
            }
        }
        return std::nullopt;
    };
    ASSERT_TRUE(eventually([&] { return sold().has_value(); }, 50ms));
    EXPECT_NEAR(sold()->volume, 0.02, 1e-9);
}

} // namespace
} // namespace morvane::test
