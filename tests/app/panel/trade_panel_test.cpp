/*
 * Works the trade box by clicks and keys and records what it and the panel emit: tool requests,
 * stored-state changes and orders. A click on a tool travels from the button to the chart view,
 * and the view's report comes back to the button without causing a new request. Tests that need
 * the view call ensure_chart_body first. The order of the recorded signals is part of what is
 * checked, since one tool has to be off before the other goes on.
 */
#include "app/panel/ui/trade_panel.h"
#include "base/core/json.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "panel_fixture.h"

#include <QDoubleSpinBox>

namespace morvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class TradePanelTest : public PanelFixture {
protected:
    TradePanelTest() {
        // Both tool signals write to one list, so the order between them can be checked as well as
        // their content.
        QObject::connect(&trade, &TradePanel::magic_trade_mode_requested,
                         [this](bool on, TradeType type) {
                             requests.append(on ? "magic " + trade_type_name(type) : "no magic");
                         });
        QObject::connect(&trade, &TradePanel::parallel_trade_mode_requested,
                         [this](bool on) { requests.append(on ? "parallel" : "no parallel"); });
        QObject::connect(&panel, &ChartPanel::trade_ui_changed,
                         [this](const TradeUiState& state) { states.push_back(state); });
        QObject::connect(&panel, &ChartPanel::trade_action_requested,
                         [this](const TradePanelAction& action) { actions.push_back(action); });
    }

    // Selecting everything first makes the typed keys replace the old number instead of adding to
    // it. With an empty text no key is sent and the old number merely stays selected.
    void type_lots(const QString& text) {
        auto& input = child<QDoubleSpinBox>("tradeLotInput");
        input.selectAll();
        QTest::keyClicks(&input, text);
    }

    // Bound to the box inside the base fixture's panel, which exists by then, and before the
    // constructor's body connects to it.
    TradePanel& trade = panel.trade_panel();
    QStringList requests;
    std::vector<TradeUiState> states;
    std::vector<TradePanelAction> actions;
};

TEST_F(TradePanelTest, AnOrderCarriesTheTypedLotsAndThePriceOfItsOwnSymbol) {
    panel.apply_live_tail_updates({forming_bar(1.08312)});
    // A bar with a price of 0.0 does not overwrite the last good one, so the order below still
    // carries 1.08312, stamped with the clock's start as the clock has not moved.
    panel.apply_live_tail_updates({forming_bar(0.0)});
    type_lots("0.05");
    click("Buy");
    // Changing the symbol keeps the lots but not the price: no bar of XAUUSD has come, so its
    // order goes out with an empty price rather than that of EURUSD.
    panel.pick("XAUUSD");
    click("Sell");

    const LastPrice price{1.08312, FakeClock::DEFAULT_START};
    EXPECT_THAT(actions,
                ElementsAre(TradePanelAction{"EURUSD", Side::Buy, 0.05, TradeType::Market, price},
                            TradePanelAction{"XAUUSD", Side::Sell, 0.05, TradeType::Market, {}}));
}

TEST_F(TradePanelTest, AnOrderCarriesTheLotsTheFieldShowsNotTheLastOnesItAccepted) {
    type_lots("0.05");
    click("Buy");
    type_lots("0.00"); // Below the smallest lot, the field keeps showing it as typed.
    click("Sell");
    type_lots("");
    QTest::keyClick(&child<QDoubleSpinBox>("tradeLotInput"), Qt::Key_Backspace); // Emptied.
    click("Buy");
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0].volume, 0.05);
    // The order is still sent, with 0.0 and not the 0.05 accepted before it; falling back to the
    // older number would trade an amount the field does not show.
    EXPECT_EQ(actions[1].volume, 0.0);
    EXPECT_EQ(actions[2].volume, 0.0);
}

TEST_F(TradePanelTest, ADecimalCommaDoesNotTurnHalfALotIntoFive) {
    // If the comma were simply dropped, the keys would read 05, which is five lots.
    type_lots("0,5");
    click("Buy");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions.front().volume, 0.5);
}

TEST_F(TradePanelTest, TheToolsExcludeEachOtherAndTheViewsReportsAreNotEchoed) {
    click("Magic");
    click("Parallel");
    // Each click asks for the other tool to go off first, even when it was not on, as with the
    // first "no parallel".
    EXPECT_THAT(requests, ElementsAre("no parallel", "magic market", "no magic", "parallel"));
    EXPECT_FALSE(button("Magic").isChecked());

    requests.clear();
    // This is the way in for reports from the view. It moves the button without a request, as an
    // echo would send the report back to where it came from.
    trade.show_tool_state(TradeTool::Parallel, false);
    EXPECT_FALSE(button("Parallel").isChecked());
    EXPECT_THAT(requests, IsEmpty());
}

TEST_F(TradePanelTest, APendingOrderTypeLeavesOnlyMagicWhichTakesTheType) {
    click("Parallel");
    click("Limit");
    EXPECT_EQ(requests.back(), "no parallel");
    EXPECT_FALSE(button("Parallel").isVisible());
    EXPECT_FALSE(button("Buy").isVisible());
    // Parallel cannot be switched on from outside either while a pending type is chosen.
    trade.set_parallel_tool_active(true);
    EXPECT_FALSE(trade.is_tool_active(TradeTool::Parallel));

    click("Magic");
    // Magic is already on, so changing the type repeats its request with the new type instead of
    // switching it off.
    click("Stop");
    EXPECT_EQ(requests.back(), "magic stop");
    click("Market");
    EXPECT_TRUE(button("Buy").isVisible());
    // Only the type changes count as stored state; the clicks on the tools add no entry. The last
    // entry is the default state, open with Market.
    EXPECT_THAT(states, ElementsAre(TradeUiState{true, TradeType::Limit},
                                    TradeUiState{true, TradeType::Stop}, TradeUiState{}));
}

TEST_F(TradePanelTest, AStoredStateIsRestoredSilently) {
    const QSize full = trade.size();
    // The stored type is read regardless of case and outer spaces, so "LIMIT " becomes Limit.
    const TradeUiState stored =
        TradeUiState::from_json({{"open", false}, {"trade_type", "LIMIT "}});
    EXPECT_EQ(TradeUiState::from_json(stored.to_json()), (TradeUiState{false, TradeType::Limit}));
    trade.set_trade_ui_state(stored);
    // Collapsed, the box just frames its button: 6 + 24 + 6 = 36 pixels each way.
    EXPECT_EQ(trade.size(), QSize(36, 36));
    EXPECT_EQ(button("Collapse / Expand").pos(), QPoint(6, 6));
    EXPECT_THAT(states, IsEmpty());

    click("Collapse / Expand");
    EXPECT_THAT(states, ElementsAre(TradeUiState{true, TradeType::Limit}));
    // With Limit the box opens without the Buy and Sell buttons, so it is lower than the full
    // Market form.
    EXPECT_LT(trade.height(), full.height());
    trade.set_trade_ui_state(TradeUiState::from_json({}));
    EXPECT_EQ(trade.size(), full);
    // In line with the first row, and as far from the right edge.
    EXPECT_EQ(button("Collapse / Expand").pos(), QPoint(full.width() - 24 - 8, 8));
}

TEST_F(TradePanelTest, AMagicDragReleasedOverTheBoxIsCalledOff) {
    panel.ensure_chart_body();
    QWidget* surface = panel.view()->canvas().plot().viewport();
    // The release goes to the surface the press was made on, as Qt delivers it in a real drag,
    // wherever the pointer ends.
    const auto drag_to = [&](QPoint end) {
        QTest::mousePress(surface, Qt::LeftButton, {}, {500, 300});
        QTest::mouseRelease(surface, Qt::LeftButton, {}, end);
    };
    click("Magic");
    // A drag that ends on the chart leaves the tool armed, so the next one can start without
    // another click.
    drag_to({500, 200});
    EXPECT_TRUE(trade.is_tool_active(TradeTool::Magic));

    // The button's point is taken through global coordinates, because the event needs it in those
    // of the chart surface.
    drag_to(surface->mapFromGlobal(button("Buy").mapToGlobal(QPoint(5, 5))));
    EXPECT_EQ(requests.back(), "no magic");
    EXPECT_THAT(actions, IsEmpty());
}

TEST_F(TradePanelTest, TheToolsArmTheChartAndShowWhatItReports) {
    panel.ensure_chart_body();
    NativeChartView& view = *panel.view();
    QStringList reported;
    QObject::connect(&view, &NativeChartView::trade_tool_mode_changed,
                     [&](const QString& tool, bool on) { reported << tool + (on ? "+" : "-"); });
    click("Magic");
    EXPECT_TRUE(view.trade_marks().magic_armed());
    click("Parallel");
    EXPECT_FALSE(view.trade_marks().magic_armed());
    EXPECT_TRUE(view.trade_marks().parallel_shown());

    // The chart ends the tool itself, as after a trade was asked for.
    view.set_parallel_trade_mode(false);
    EXPECT_FALSE(trade.is_tool_active(TradeTool::Parallel));
    // Each tool switches the other off first.
    EXPECT_EQ(reported, QStringList({"parallel-", "magic+", "magic-", "parallel+", "parallel-"}));
}

TEST_F(TradePanelTest, AnOpenedParallelTradePutsTheDraftAwayWithoutAReport) {
    panel.ensure_chart_body();
    NativeChartView& view = *panel.view();
    click("Parallel");
    ASSERT_TRUE(view.trade_marks().parallel_shown());
    // Listening starts after the click, and the requests are cleared, so that anything recorded
    // from here on comes from putting the draft away.
    QStringList reported;
    QObject::connect(&view, &NativeChartView::trade_tool_mode_changed,
                     [&](const QString& tool, bool on) { reported << tool + (on ? "+" : "-"); });
    requests.clear();

    panel.clear_parallel_trade_draft();
    EXPECT_FALSE(view.trade_marks().parallel_shown());
    EXPECT_FALSE(trade.is_tool_active(TradeTool::Parallel));
    EXPECT_THAT(reported, IsEmpty());
    EXPECT_THAT(requests, IsEmpty());
    // And the button arms it again.
    click("Parallel");
    // Had the button stayed checked, this click would have switched the tool off instead.
    EXPECT_TRUE(view.trade_marks().parallel_shown());
}

} // namespace
} // namespace morvane
