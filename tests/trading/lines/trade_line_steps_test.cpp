/*
 * Feeds the line steps fixed reports of open positions and checks which chart gets the lines, how
 * they follow moved levels and when they go. A test calls apply() once for each report and then
 * reads the shapes from the views. The steps, the latency contexts and the line snapshots carry
 * over from one report to the next, so the order of the calls within a test matters. The drag
 * holds are checked apart, with only a clock.
 */
#include "trade_lines_fixture.h"

#include "trading/lines/chart_trade_sync_holds.h"
#include "trading/lines/ui/trade_line_steps.h"

namespace morvane::test {
namespace {

// A buy of 0.1 lots. A stop or target left at 0 is no level and gets no line, so such a row draws
// its entry alone.
PositionRow position(Ticket ticket, const QString& symbol, double open, double sl = 0,
                     double tp = 0) {
    PositionRow row;
    row.ticket = ticket;
    row.symbol = symbol;
    row.side = Side::Buy;
    row.volume = 0.1;
    row.price_open = open;
    row.sl = sl;
    row.tp = tp;
    return row;
}

class LineSteps : public TradeLinesFixture {
protected:
    // As the monitor applies a poll: closed tickets first, then the rest.
    void apply(const std::vector<PositionRow>& rows, const std::vector<Ticket>& closed = {}) {
        for (const Ticket ticket : closed)
            steps.remove_position_lines(ticket, ACCOUNT);
        steps.reconcile_trade_visuals(ACCOUNT, rows, {});
        steps.sync_open_positions_cache(rows, ACCOUNT);
        if (!closed.empty())
            steps.prune_positions(rows, ACCOUNT);
        // Gives scheduled drawing time to run before a test reads the views.
        scheduler.advance(500ms);
    }

    ClassicLatency latency{clock};
    TradeLineSteps steps{lines, host, latency};
};

TEST_F(LineSteps, EachPositionStandsOnOneChartOfItsSymbol) {
    NativeChartView& one = host.open(1, "EURUSD");
    NativeChartView& two = host.open(2, "EURUSD");
    NativeChartView& gold = host.open(3, "XAUUSD");
    host.last_interacted = 2;
    apply({position(1, "EURUSD", 1.1, 1.09, 1.12), position(2, "XAUUSD", 2000.0),
           position(3, "USDCAD", 1.35)});
    // Position 1 has an entry, a stop and a target, all three on chart 2, the one last touched. No
    // chart shows USDCAD, so position 3 is drawn nowhere.
    EXPECT_TRUE(shown(one).isEmpty());
    EXPECT_EQ(shown(two).size(), 3);
    EXPECT_EQ(shown(gold).size(), 1);
    EXPECT_EQ(shown(gold).front().section(' ', 1), "BUY 0.1");

    // Where the order was sent from wins over the chart last touched.
    latency.add_context(4, {"t", 0ms, 1, "EURUSD", "buy"});
    apply({position(1, "EURUSD", 1.1, 1.09, 1.12), position(4, "EURUSD", 1.2)});
    // The context names chart 1 for ticket 4, so its one line goes there although chart 2 was
    // touched last.
    EXPECT_EQ(shown(one).size(), 1);
    EXPECT_EQ(shown(two).size(), 3);

    // The trader turns to chart 1: the lines already on chart 2 stay there.
    host.last_interacted = 1;
    apply({position(1, "EURUSD", 1.1, 1.09, 1.12), position(4, "EURUSD", 1.2)});
    EXPECT_EQ(shown(two).size(), 3);
    EXPECT_EQ(lines.get_position_snapshot(1, ACCOUNT).chart_ids, std::vector<int>{2});
}

TEST_F(LineSteps, AMovedLevelIsRedrawnAndAClosedPositionGoesForGood) {
    NativeChartView& view = host.open(1, "EURUSD");
    apply({position(1, "EURUSD", 1.1, 1.0950)});
    apply({position(1, "EURUSD", 1.1, 1.0960, 1.11)});
    ASSERT_EQ(shown(view).size(), 3);
    // The shapes come as entry, stop, target, so index 1 is the stop.
    EXPECT_EQ(view.export_trade_positions_state().shapes[1].price(), 1.0960);
    // (1.0960 - 1.1) / 0.00001 is -400 points, times 0.1 lots is -40.00. section() drops the part
    // of the text before the first space.
    EXPECT_EQ(shown(view)[1].section(' ', 1), "sl-40.00");

    // A ticket listed twice in one report is drawn as its later row says, even where that is what
    // the lines showed before the report.
    apply({position(1, "EURUSD", 1.1, 1.0950), position(1, "EURUSD", 1.1, 1.0960, 1.11)});
    // Three shapes show that the later row won, as the earlier one has no target and would give
    // two.
    ASSERT_EQ(shown(view).size(), 3);
    EXPECT_EQ(view.export_trade_positions_state().shapes[1].price(), 1.0960);

    apply({}, {1});
    EXPECT_TRUE(shown(view).isEmpty());
    // Leaves time for any late drawing, after which an empty report must not bring the lines back.
    scheduler.advance(10s);
    apply({});
    EXPECT_TRUE(shown(view).isEmpty());
}

TEST_F(LineSteps, APositionReportedWithoutAVolumeIsDrawnOnceNotAtEveryPoll) {
    NativeChartView& view = host.open(1, "EURUSD");
    for (const double volume : {0.0, -0.5}) {
        PositionRow row = position(1, "EURUSD", 1.1, 1.095);
        row.volume = volume;
        apply({row});
        ASSERT_EQ(shown(view).size(), 2);
        EXPECT_EQ(shown(view).front().section(' ', 1), "BUY") << volume;
        // The same row again must give nothing to do. If a volume that cannot be shown counted as
        // a change, the lines would be redrawn at each poll.
        EXPECT_TRUE(steps.reconcile(ACCOUNT, {row}, {}).empty()) << volume;
        // Closes the ticket so that the next volume starts from an empty chart.
        apply({}, {1});
    }
}

TEST_F(LineSteps, AReportOfAnotherAccountLeavesTheLinesAlone) {
    NativeChartView& view = host.open(1, "EURUSD");
    apply({position(1, "EURUSD", 1.1)});
    // Called directly, because apply() reports for ACCOUNT only. This report lacks ticket 1, yet
    // its line must stay.
    steps.reconcile_trade_visuals("", {position(9, "EURUSD", 1.2)}, {});
    scheduler.advance(500ms);
    EXPECT_EQ(shown(view).size(), 1);
}

TEST(ChartTradeSyncHolds, ADragHoldsItsChartAloneUntilAMomentAfterItEnds) {
    FakeClock clock;
    ChartTradeSyncHolds holds(clock);
    holds.on_trade_tool_mode_changed(2, "magic", true);
    EXPECT_FALSE(holds.is_suspended(2));
    // The mode is recognised whatever its case and outer spaces. While it is on, five seconds do
    // not end the hold.
    holds.on_trade_tool_mode_changed(2, " Trade_Line_Drag ", true);
    clock.advance(5s);
    EXPECT_TRUE(holds.is_suspended(2));
    EXPECT_FALSE(holds.is_suspended(1));
    holds.on_trade_tool_mode_changed(2, "trade_line_drag", false);
    // The wall clock set back an hour does not stretch the hold.
    clock.set_now(FakeClock::DEFAULT_START - 3600);
    // Still held 640 ms after the drag ended and free at 660 ms, so the hold ends between the two.
    clock.advance(640ms);
    EXPECT_TRUE(holds.is_suspended(2));
    clock.advance(20ms);
    EXPECT_FALSE(holds.is_suspended(2));
}

} // namespace
} // namespace morvane::test
