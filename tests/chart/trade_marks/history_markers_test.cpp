/*
 * Checks the marks drawn for past trades. A planning function turns a trade and a frame, which
 * maps times to bar slots and points to pixels, into lines and texts; these tests feed it a
 * made-up hourly frame. The last test goes through the chart, whose marker item keeps the plans,
 * and checks that they follow the bars and go when cleared.
 */
#include "chart/fixtures/chart_view_fixture.h"
#include "chart/trade_marks/history_marker_policy.h"
#include "chart/trade_marks/ui/history_markers_item.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"

namespace morvane::test {
namespace {

constexpr EpochSeconds T0 = 1'700'000'000;

// One bar an hour from T0; a price unit is `px_per_price` pixels high.
MarkerFrame hourly_frame(double px_per_price = 10.0) {
    return {[](EpochSeconds time) { return (time - T0) / 3600.0; }, 1.0,
            [px_per_price](QPointF point) -> std::optional<double> {
                // Pixels grow downwards: at 10 pixels a unit, price 100 lies at 1000 and price 102
                // at 980.
                return (200.0 - point.y()) * px_per_price;
            },
            ThemeMode::Dark};
}

// Opens in slot 1 and closes in slot 2. The padded, upper-case kind shows that kinds are trimmed
// and compared without regard to case.
HistoryTradeOverlayPayload ladder(const char* side, double entry, double stop, int levels) {
    HistoryTradeOverlayPayload trade;
    trade.kind = " RR ";
    trade.side = side;
    trade.open_time = T0 + 3600;
    trade.close_time = T0 + 2 * 3600;
    trade.entry = entry;
    trade.exit = entry + 1;
    trade.stop = stop;
    trade.tp_levels_visible = levels;
    return trade;
}

QStringList levels_of(const MarkerPlan& plan) {
    QStringList seen;
    // Leaves out the last text, the close marker. Adding to i instead of subtracting from the
    // unsigned size keeps an empty plan from wrapping round.
    for (std::size_t i = 0; i + 1 < plan.texts.size(); ++i)
        seen << plan.texts[i].text + "@" + QString::number(plan.texts[i].at.y());
    return seen;
}

TEST(HistoryMarkerPlans, LaddersAtWholeMultiplesOfTheRisk) {
    struct Case {
        HistoryTradeOverlayPayload trade;
        QStringList levels;
    };
    // The risk is the distance from entry to stop: 100 and 98 give 2, so the targets are 102 and
    // 104, and a sell counts downwards. The number of targets is held between one and three, so 7
    // gives three and 0 gives one.
    const Case cases[] = {
        {ladder("buy", 100, 98, 2), {"S@98", "E@100", "1@102", "2@104"}},
        {ladder("sell", 100, 102, 3), {"S@102", "E@100", "1@98", "2@96", "3@94"}},
        {ladder("Buy", 100, 99, 7), {"S@99", "E@100", "1@101", "2@102", "3@103"}},
        {ladder("buy", 100, 99, 0), {"S@99", "E@100", "1@101"}},
    };
    for (const Case& c : cases) {
        const MarkerPlan plan = plan_history_marker(c.trade, hourly_frame());
        EXPECT_EQ(levels_of(plan), c.levels);
        // From the entry bar to three bars later.
        EXPECT_EQ(plan.lines[0].from.x(), 1.0);
        EXPECT_EQ(plan.lines[0].to.x(), 4.0);
        EXPECT_EQ(plan.lines[0].dash, (QList<qreal>{6, 3, 1, 3}));
    }
    // An entry equal to its stop has no risk to multiply, so nothing is planned.
    EXPECT_TRUE(plan_history_marker(ladder("buy", 100, 100, 1), hourly_frame()).lines.empty());
    HistoryTradeOverlayPayload unknown = ladder("buy", 100, 98, 1);
    unknown.kind = "box";
    EXPECT_TRUE(plan_history_marker(unknown, hourly_frame()).texts.empty());
}

TEST(HistoryMarkerPlans, CloseLabelsAreSetSideBySide) {
    // At 4 px a price unit: S 98 and E 100 lie 8 px apart, 1 at 102 another 8 px.
    HistoryTradeOverlayPayload trade = ladder("buy", 100, 98, 3);
    trade.tp_levels_visible = 1;
    // Zero stands for no close time.
    trade.close_time = 0;
    const MarkerPlan plan = plan_history_marker(trade, hourly_frame(4.0));
    const double end = 4.0;
    const double offset = 0.7;
    // Texts run from the stop upwards, but places are given from the highest down, each lower
    // neighbour one offset further right.
    EXPECT_DOUBLE_EQ(plan.texts[2].at.x(), end);              // "1", the highest
    EXPECT_DOUBLE_EQ(plan.texts[1].at.x(), end + offset);     // "E", 8 px below it
    EXPECT_DOUBLE_EQ(plan.texts[0].at.x(), end + 2 * offset); // "S", 8 px below that
    // Without a close time the close marker ends the ladder.
    EXPECT_EQ(plan.texts.back().at.x(), end);
}

TEST(HistoryMarkerPlans, ATradeWithoutAStopIsLinkedFromEntryToClose) {
    HistoryTradeOverlayPayload trade;
    trade.kind = "no_sl";
    trade.open_time = T0;
    trade.close_time = T0 + 7200;
    trade.entry = 100;
    trade.exit = 101;
    // A string that is no colour falls back to the grey expected below.
    trade.result_color = "not a colour";
    const MarkerPlan plan = plan_history_marker(trade, hourly_frame());
    ASSERT_EQ(plan.lines.size(), 1u);
    // Two hours after the open is slot 2, at the exit price.
    EXPECT_EQ(plan.lines[0].to, QPointF(2, 101));
    ASSERT_EQ(plan.texts.size(), 2u);
    EXPECT_EQ(plan.texts[0].text, "\u25B2");
    EXPECT_EQ(plan.texts[1].color, QColor("#9ca3af"));
    // Without a close there is nothing to link the entry to.
    trade.close_time = 0;
    EXPECT_TRUE(plan_history_marker(trade, hourly_frame()).lines.empty());
}

class HistoryMarkers : public ChartViewFixture {};

TEST_F(HistoryMarkers, FollowTheBarsAndGoWhenCleared) {
    load(quiet_bars(10, 50));
    HistoryTradeOverlayPayload trade = ladder("buy", 1.1, 1.099, 1);
    trade.open_time = minute(20);
    trade.close_time = minute(22);
    view.set_history_trade_overlays({trade});
    const HistoryMarkersItem& markers = view.trade_marks().history_markers();
    ASSERT_EQ(markers.plans().size(), 1u);
    // The bars start at minute 10, so minute 20 is slot 10; ten older bars make it slot 20.
    EXPECT_EQ(markers.plans()[0].lines[0].from.x(), 10.0);

    // Older bars renumber every slot.
    view.prepend_candles(quiet_bars(0, 10));
    // The plans are made again in scheduled work, so it has to run before they are read.
    scheduler.run_due();
    EXPECT_EQ(markers.plans()[0].lines[0].from.x(), 20.0);

    view.clear_history_trade_overlays();
    // Clearing takes effect at once, without the scheduler.
    EXPECT_TRUE(markers.plans().empty());
    EXPECT_TRUE(markers.boundingRect().isEmpty());
}

} // namespace
} // namespace morvane::test
