/*
 * Checks how bars enter the view and how the view's range, or camera, follows them. ChartSeries
 * tests loading, updating, price labels and the fit of the prices; LiveFollow tests when a new bar
 * pulls the time range along. Loads frame the range at once, while some fits wait for the fake
 * scheduler, so run_due has to come before those are checked.
 */
#include "base/core/json.h"
#include "base/platform/data_folder.h"
#include "chart/fixtures/chart_view_fixture.h"
#include "chart/plot/ui/axis_item.h"
#include "support/sandbox.h"

#include <QFile>
#include <QSignalSpy>

namespace morvane::test {
namespace {

class ChartSeries : public ChartViewFixture {};
class LiveFollow : public ChartViewFixture {
protected:
    void SetUp() override {
        ChartViewFixture::SetUp();
        load(quiet_bars(0, 1000));
    }

    // Appends the bar after the last one and tells whether the time range moved. Each call makes
    // the series one bar longer, also when the answer is false.
    bool follows_next_bar() {
        const Range before = x();
        view.update_candles_live_tail({quiet_bar(static_cast<int>(view.all_candles().size()))});
        return x() != before;
    }
};

TEST_F(ChartSeries, ANewSeriesIsFramedAndThenFittedToWhatIsVisible) {
    auto bars = quiet_bars(0, 1000);
    bars[806].high = 1.102; // in the window's margin, left of the framed bars
    view.set_candles(bars);
    EXPECT_EQ(x(), (Range{806, 1014}));
    EXPECT_LT(y().high, 1.102);

    const QSignalSpy refreshes(&canvas, &ChartCanvas::layers_outdated);
    // The first frame is fitted without bar 806; the queued fit then takes in what is really
    // visible.
    scheduler.run_due();
    EXPECT_GT(y().high, 1.102);
    EXPECT_FALSE(refreshes.isEmpty());

    view.reset_view_to_chart_end(200, 20);
    // The last bar is index 999 and ends at 999.5, so 200 bars before and 20 after give 799.5 to
    // 1019.5.
    EXPECT_EQ(x(), (Range{799.5, 1019.5}));
}

TEST_F(ChartSeries, StaysUsableOnAwkwardSeriesAtAnySize) {
    // No bars, one bar, no price span, tiny prices, negative prices with a repeated time, the
    // largest time and huge prices out of order, and a very high price level.
    const Bars awkward[] = {
        {},
        {quiet_bar(0)},
        {bar_at(minute(0), 5, 5, 5, 5), bar_at(minute(1), 5, 5, 5, 5)},
        {bar_at(minute(0), 0.00001, 0.00002, 0.00001, 0.00001)},
        {bar_at(minute(0), -3, -2, -4, -3), bar_at(minute(0), 0, 0, 0, 0)},
        {bar_at(std::numeric_limits<EpochSeconds>::max(), 1e300, 1e300, -1e300, 1e300),
         quiet_bar(0)},
        quiet_bars(0, 50, 100000),
    };
    for (const QSize size : {VIEW_SIZE, QSize(0, 0)}) {
        canvas.plot().setFixedSize(size);
        for (const Bars& bars : awkward) {
            load(bars);
            turn_wheel(120);
            view.update_candles_live_tail(bars);
            view.grab();
            // 24 bars is the narrowest time range; the small allowance is for rounding.
            EXPECT_GE(x().span(), 24 - 1e-9);
            EXPECT_TRUE(y().span() > 0 && std::isfinite(y().span()));
            EXPECT_TRUE(parse_json_text(view.get_view_state_json()));
        }
    }
}

TEST_F(ChartSeries, EveryLoadIsReportedAsPaintedEvenWhenItChangesNothing) {
    for (const Bars& bars : {Bars{}, Bars{}, quiet_bars(0, 10), quiet_bars(0, 10)}) {
        // Lets the paint of the previous load finish first, so that the new spy hears only about
        // this one.
        QApplication::processEvents();
        const QSignalSpy painted(&view, &NativeChartView::render_complete);
        view.set_candles(bars);
        EXPECT_TRUE(wait_until([&] { return !painted.isEmpty(); }));
    }
}

TEST_F(ChartSeries, OnlyUpdatesBehindTheTailRebuildTheIndex) {
    load(quiet_bars(0, 100));
    const QSignalSpy rebuilds(&canvas, &ChartCanvas::index_rebuilt);

    // Bars 90 to 100 replace ten and add one. Such changes at the tail need no new index, while
    // the change to bar 50 below does.
    view.update_candles_live_tail(quiet_bars(90, 11, 1.101));
    EXPECT_EQ(view.all_candles().size(), 101u);
    EXPECT_EQ(rebuilds.size(), 0);

    view.update_candles_live_tail({quiet_bar(50, 1.102)});
    EXPECT_EQ(view.all_candles()[50].close, 1.102);
    EXPECT_EQ(rebuilds.size(), 1);
}

TEST_F(ChartSeries, TheIndexWaitsForTheBarsOfANewContext) {
    load(quiet_bars(0, 10));
    // Spaces and capitals do not matter and an empty timeframe changes nothing, so this is still
    // the same context.
    view.set_context(" eurusd ", "");
    EXPECT_TRUE(canvas.time_index_ready());

    view.set_context("GBPUSD", "M1");
    EXPECT_FALSE(canvas.time_index_ready());
    load(quiet_bars(0, 10, 1.3));
    EXPECT_TRUE(canvas.time_index_ready());
}

TEST_F(ChartSeries, AHeldViewTakesNoBars) {
    load(quiet_bars(0, 10));
    // Both holds are needed for the four calls below, since prepended bars have a hold of their
    // own.
    canvas.set_holds({.candle_updates = true, .older_history = true});

    view.set_candles({});
    view.update_candle(quiet_bar(10));
    view.update_candles_live_tail({quiet_bar(11)});
    view.prepend_candles(quiet_bars(-5, 5));

    EXPECT_EQ(view.all_candles().size(), 10u);
}

TEST_F(ChartSeries, PricesMapToPixelsAndTheAxisFitsTheirTexts) {
    load(quiet_bars(0, 10));
    canvas.set_view_range({x(), {1.0, 1.2}}, RangeChange::Quiet);
    const QRectF area = canvas.plot_data_scene_rect();
    EXPECT_NEAR(*canvas.scene_y_for_price(1.1), area.center().y(), 1e-6);
    // A hair below the top the raw price is slightly under 1.2; an exact match shows that it is
    // rounded to the price format.
    EXPECT_EQ(canvas.price_for_scene_y(area.top() + 0.001), 1.2);

    const double width = canvas.right_axis_scene_rect().width();
    view.set_price_precision(9, 0.0);
    EXPECT_GT(canvas.right_axis_scene_rect().width(), width);

    view.set_price_scale_visible(false);
    EXPECT_EQ(canvas.plot_data_scene_rect().width(), VIEW_SIZE.width());
    EXPECT_FALSE(canvas.is_in_price_scale_area(ON_PRICE_AXIS));
}

TEST_F(ChartSeries, NoTwoPriceLabelsReadTheSame) {
    load(quiet_bars(0, 10));
    const std::pair<int, double> formats[] = {{2, 0.0}, {2, 0.001}, {0, 0.0}, {5, 0.00001}};
    for (const auto& [precision, min_move] : formats) {
        view.set_price_precision(precision, min_move);
        // The range from 1.1 to 1.1004 is the hard one: with two decimals each price in it would
        // read 1.10.
        for (const Range prices : {Range{1.1, 1.13}, Range{1.1, 1.1004}, Range{0.5, 4.5}}) {
            canvas.set_view_range({x(), prices}, RangeChange::Quiet);
            const auto& labels = canvas.plot().right_axis().labels();
            for (std::size_t i = 1; i < labels.size(); ++i)
                EXPECT_NE(labels[i - 1].text, labels[i].text) << precision << " " << min_move;
        }
    }
}

TEST_F(ChartSeries, TracesALoadOnlyWhenAskedTo) {
    QFile log(data_path("chart_reload_trace.log"));
    load(quiet_bars(0, 3));
    EXPECT_FALSE(log.exists());

    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
    const ScopedEnvironment reloads("MORVANE_CHART_RELOAD_TRACE", "on");
    // Two of the three bars have the same time and become one, hence 3 read and 2 parsed.
    load({quiet_bar(0), quiet_bar(0), quiet_bar(1)});

    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_THAT(
        log.readAll().toStdString(),
        testing::HasSubstr(
            R"("event":"native_set_candles","symbol":"EURUSD","timeframe":"M1","input_count":3,"parsed_count":2)"));
    // Otherwise the check above that no log exists could fail on the next run.
    log.remove();
}

TEST_F(ChartSeries, AResetFitsThePricesToTheBarsInItsWindowAndAgainAfterTheFirstMove) {
    auto bars = quiet_bars(0, 1000);
    bars[799].low = 1.09;  // just left of the window that the reset frames
    bars[805].low = 1.098; // inside it, until the first live bar moves it on
    bars[808].high = 1.1013;
    bars[900].low = 1.0985;
    load(bars);
    view.reset_view_to_chart_end(200, 20);
    scheduler.run_due();
    ASSERT_EQ(x(), (Range{799.5, 1019.5}));
    // The lowest bar in the window is 805 and the highest 808, a span of 1.1013 - 1.098 = 0.0033,
    // with an eighth of it added below.
    EXPECT_NEAR(y().low, 1.098 - 0.125 * 0.0033, 1e-9);

    view.update_candles_live_tail({quiet_bar(1000)});
    ASSERT_GT(x().low, 805.5);
    // Bar 805 has left the window, so bar 900 is now the lowest and the span is 0.0028.
    EXPECT_NEAR(y().low, 1.0985 - 0.125 * 0.0028, 1e-9);
    EXPECT_NEAR(y().high, 1.1013 + 0.125 * 0.0028, 1e-9);

    const ViewRange fitted = canvas.view_range();
    view.update_candles_live_tail({quiet_bar(1001)});
    EXPECT_GT(x().low, fitted.x.low);
    EXPECT_EQ(y(), fitted.y) << "only the first move refits";
}

TEST_F(LiveFollow, MovesQuietlyButRefreshesTheLayers) {
    const QSignalSpy announced(&canvas, &ChartCanvas::range_changed);
    const QSignalSpy refreshes(&canvas, &ChartCanvas::layers_outdated);

    view.update_candles_live_tail({quiet_bar(1000, 1.105)});

    // Following keeps 12 % of the range free to the right of the newest bar.
    EXPECT_NEAR(x().high, 1000 + 0.12 * x().span(), 1e-9);
    EXPECT_GT(y().high, 1.1053);
    // The move is not announced as a range change, so the layers have to be refreshed by their own
    // signal.
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_FALSE(refreshes.isEmpty());
}

TEST_F(LiveFollow, KeepsStillForAWhileAfterAGesture) {
    turn_wheel(120);
    // Following rests for 2200 ms after the wheel turn; the bar added at 2199 ms must not start
    // the wait again.
    scheduler.advance(2199ms);
    EXPECT_FALSE(follows_next_bar());
    scheduler.advance(1ms);
    EXPECT_TRUE(follows_next_bar());
}

TEST_F(LiveFollow, KeepsStillUnderADraftHoweverLongItTakes) {
    canvas.interaction().mark_active();
    canvas.interaction().set_active(Activity::Draft, true);
    // Far longer than the 2200 ms wait, so only the draft can still hold the chart, and ending it
    // lets the next bar through at once.
    scheduler.advance(10s);
    EXPECT_FALSE(follows_next_bar());
    canvas.interaction().set_active(Activity::Draft, false);
    EXPECT_TRUE(follows_next_bar());
}

TEST_F(LiveFollow, LetsGoInHistoryAndTakesHoldNearTheEdge) {
    scroll_to({700, 900});
    EXPECT_FALSE(follows_next_bar());
    // The range now ends 50 bars before the newest bar, near enough to follow; 900 was about 100
    // away.
    scroll_to({750, 950});
    EXPECT_TRUE(follows_next_bar());
}

TEST_F(LiveFollow, KeepsUpWithALongRecoveredGapUnlessTheUserIsInHistory) {
    Bars recovered = quiet_bars(1000, 500);
    // Bar 1450 lies in the final window, so the prices must fit the bars at the new place, not at
    // the old one.
    recovered[450] = quiet_bar(1450, 1.105);
    view.update_candles_live_tail(recovered);
    EXPECT_NEAR(x().high, 1499 + 0.12 * x().span(), 1e-9);
    EXPECT_GT(y().high, 1.1053);
    EXPECT_TRUE(follows_next_bar());

    scroll_to({1200, 1400});
    // The range ends 100 bars behind the newest, which counts as history, so even 500 new bars
    // leave it alone.
    view.update_candles_live_tail(quiet_bars(1501, 500));
    EXPECT_EQ(x(), (Range{1200, 1400}));
}

TEST_F(LiveFollow, StopsAfterAClickOnThePriceAxisUntilAReset) {
    click(ON_PRICE_AXIS);
    // Well past the wait after a gesture, which shows that this stop does not end by itself.
    scheduler.advance(10s);
    EXPECT_FALSE(follows_next_bar());

    view.reset_view_to_chart_end(200, 20);
    EXPECT_TRUE(follows_next_bar());
}

TEST_F(LiveFollow, RunsAfterAResizeUnlessHeld) {
    scroll_to({800, 1000});
    canvas.set_holds({.camera = true});
    view.resize(900, 600);
    scheduler.run_due();
    EXPECT_EQ(x(), (Range{800, 1000}));

    // An empty set of holds releases the camera; the resize then moves the range to end at 999 +
    // 0.12 x 200 = 1023.
    canvas.set_holds({});
    view.resize(1000, 600);
    scheduler.run_due();
    EXPECT_TRUE(same_range(x(), {823, 1023}));
}

} // namespace
} // namespace morvane::test
