/*
 * Checks how a panel takes on a symbol and a timeframe, and which changes it reports. Selections
 * made by code stay silent, while those made through the combos or the chart end up in the
 * fixture's list of picks. A pick passes the change guard first, and a new symbol then clears what
 * belonged to the old one.
 */
#include "app/panel/candle_countdown.h"
#include "app/panel/live_feed_status.h"
#include "app/panel/ui/trade_panel.h"
#include "base/theming/plain_tooltip.h"
#include "chart/view/ui/native_chart_view.h"
#include "panel_fixture.h"

namespace morvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class SelectionTest : public PanelFixture {
protected:
    QComboBox& symbols() { return child<QComboBox>("symbolCombo"); }

    QStringList entries() {
        QStringList texts;
        for (int i = 0; i < symbols().count(); ++i)
            texts.append(symbols().itemText(i));
        return texts;
    }
};

TEST_F(SelectionTest, FillingAndSelectingKeepTheShownSymbolAndReportNothing) {
    panel.set_selection("gbpusd ", "h1");
    // An unlisted symbol is shown without becoming an entry. Case and blanks at the ends do not
    // count, neither here nor in the keys of the tool tips.
    EXPECT_THAT(entries(), ElementsAre("EURUSD", "XAUUSD"));
    panel.set_symbol_tooltips({{" gbpusd", "Broker: One"}});
    EXPECT_EQ(symbols().currentText(), "GBPUSD");
    EXPECT_EQ(symbols().toolTip(), plain_tooltip("Broker: One"));

    panel.set_symbols({"eurusd", "EURUSD ", "", "xauusd"});
    // The duplicate and the empty name are dropped, and the shown symbol is appended because the
    // new list lacks it.
    EXPECT_THAT(entries(), ElementsAre("EURUSD", "XAUUSD", "GBPUSD"));
    EXPECT_EQ(symbols().currentText(), "GBPUSD");
    EXPECT_EQ(panel.symbol(), "GBPUSD");
    EXPECT_EQ(panel.timeframe(), "H1");
    EXPECT_THAT(picks, IsEmpty());
}

TEST_F(SelectionTest, TheEntryThatWasShownBeforeAnUnlistedSymbolCanBePickedAgain) {
    panel.set_selection("BTCUSD", {});
    choose("timeframeCombo", "M5");
    // A combo reports only a change of index, so EURUSD must not have remained the current entry
    // while BTCUSD was shown.
    choose("symbolCombo", "EURUSD");
    EXPECT_THAT(picks, ElementsAre("BTCUSD M5", "EURUSD M5"));
}

TEST_F(SelectionTest, ATimeframeTypedOnTheChartIsPickedIfItExistsAndIsNew) {
    panel.ensure_chart_body();
    // 7 and 0 name no timeframe, 1 is the one already shown, and the second 60 repeats the first,
    // so one pick is left.
    for (const int minutes : {7, 0, 1, 60, 60})
        Q_EMIT panel.view()->timeframe_minutes_requested(minutes);
    EXPECT_THAT(picks, ElementsAre("EURUSD H1"));
    EXPECT_EQ(child<QComboBox>("timeframeCombo").currentText(), "H1");
}

TEST_F(SelectionTest, NothingOfThePreviousSymbolSurvivesAChange) {
    go_live();
    panel.countdown().set_real_server_spread_text("12");
    panel.pick({}, "M5");
    EXPECT_TRUE(panel.last_price()) << "another timeframe has the same price";

    click("Parallel");
    panel.pick("XAUUSD");
    EXPECT_FALSE(panel.last_price());
    EXPECT_FALSE(panel.trade_panel().is_tool_active(TradeTool::Parallel));
    EXPECT_FALSE(panel.accepts_live_feed_packets());
    EXPECT_EQ(panel.live_status().content().text(), "XAUUSD M5 | waiting for live OHLCV...");
    go_live();
    // A full M5 period without the spread of 12 that was set for the previous symbol.
    EXPECT_EQ(panel.countdown().label_text(), "Close: 04:59.999");
}

TEST_F(SelectionTest, ARefusedPickLeavesThePanelLiveOnItsPair) {
    go_live();
    const BadgeContent badge = panel.live_status().content();
    panel.set_change_guard([] { return false; });
    choose("symbolCombo", "XAUUSD");

    EXPECT_THAT(picks, IsEmpty());
    // The combo had already moved to the refused entry and has to be put back. Otherwise choosing
    // it again below would change no index and report nothing.
    EXPECT_EQ(symbols().currentText(), "EURUSD");
    EXPECT_EQ(panel.live_status().content(), badge);
    EXPECT_TRUE(panel.accepts_live_feed_packets());
    EXPECT_TRUE(panel.last_price());

    panel.set_change_guard([] { return true; });
    choose("symbolCombo", "XAUUSD");
    EXPECT_THAT(picks, ElementsAre("XAUUSD M1"));
}

TEST_F(SelectionTest, APanelWithoutSymbolsTradesNothingUntilItGetsSome) {
    ChartPanel empty({}, ThemeMode::Dark, clock, scheduler, session_times);
    QStringList traded;
    QObject::connect(&empty, &ChartPanel::trade_action_requested,
                     [&](const TradePanelAction& action) { traded.append(action.symbol); });
    EXPECT_EQ(empty.symbol(), "");
    EXPECT_EQ(empty.timeframe(), "M1");
    // With no symbol the click yields no action. After set_symbols() the first entry is selected,
    // so the second click trades BTCUSD.
    Q_EMIT empty.trade_panel().order_clicked(Side::Buy, 1.0);
    empty.set_symbols({"btcusd", "EURUSD"});
    Q_EMIT empty.trade_panel().order_clicked(Side::Buy, 1.0);
    EXPECT_THAT(traded, ElementsAre("BTCUSD"));
}

} // namespace
} // namespace morvane
