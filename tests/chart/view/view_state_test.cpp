/*
 * Checks how a chart view reports its visible window and takes a saved one back. The fixture makes
 * a saved state from a known window over 1000 bars; the tests hand it over before or after the
 * bars load and compare the canvas range with that window or with the default framing.
 */
#include "chart/fixtures/chart_view_fixture.h"
#include "chart/series/view_state_policy.h"

#include <QSignalSpy>

namespace morvane::test {
namespace {

class SavedView : public ChartViewFixture {
protected:
    static constexpr ViewRange WINDOW{{780, 900}, {1.05, 1.15}};
    // The default framing of these 1000 bars: 208 wide, ending past the last bar.
    static constexpr Range NEWEST_BARS{806, 1014};
    const Bars bars = quiet_bars(0, 1000);
    const QString saved = *current_view_state_json(series_of(bars), WINDOW);
};

TEST_F(SavedView, ABurstOfMovesIsReportedOnceAfterTheLast) {
    const QSignalSpy reports(&view, &NativeChartView::view_state_changed);
    view.set_view_state_persist_ms(1500ms);
    load(bars);
    // Each pass stops 1 ms short of the delay and then moves the window. Were the wait not
    // restarted, the first move's report, due 2999 ms after the load, would come in the third
    // pass, which ends at 4497 ms.
    for (int step = 0; step < 3; ++step) {
        scheduler.advance(1499ms);
        scroll_to(x().shifted(-10));
    }
    EXPECT_TRUE(reports.isEmpty());

    scheduler.advance(1500ms);
    EXPECT_EQ(QList<QVariantList>(reports),
              (QList<QVariantList>{{"EURUSD", "M1", view.get_view_state_json()}}));
}

TEST_F(SavedView, TheWindowOfOnePairIsNeverReportedForAnother) {
    const QSignalSpy reports(&view, &NativeChartView::view_state_changed);
    load(bars);
    view.set_context("XAUUSD", "H1");
    scheduler.advance(1s);

    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(view.get_view_state_json(), EMPTY_NATIVE_VIEW_STATE_JSON);
}

TEST_F(SavedView, AStateWaitsForBarsReplacesTheirFramingAndIsThenForgotten) {
    view.set_pending_view_state(saved);
    // An empty load must not use the state up; the next one, which has bars, does.
    load({});
    load(bars);
    EXPECT_EQ(canvas.view_range(), WINDOW);

    view.update_candles_live_tail({quiet_bar(1000)});
    EXPECT_EQ(canvas.view_range(), WINDOW) << "a window in history does not follow live bars";

    load(bars);
    EXPECT_EQ(x(), NEWEST_BARS);
}

TEST_F(SavedView, AStateIsShownAtOnceAndSurvivesTheReloadThatFollows) {
    view.set_candles(bars);
    view.set_pending_view_state(saved);
    scheduler.run_due();
    EXPECT_EQ(canvas.view_range(), WINDOW);

    // The state was applied to bars already there, so this first load after it has to keep the
    // window.
    load(bars);
    view.update_candles_live_tail({quiet_bar(1000)});
    EXPECT_EQ(canvas.view_range(), WINDOW);
}

TEST_F(SavedView, GarbageOrAnotherPairGetsTheUsualFraming) {
    view.set_pending_view_state("{\"engine\":");
    load(bars);
    EXPECT_EQ(x(), NEWEST_BARS);

    view.set_pending_view_state(saved);
    view.set_context("GBPUSD", "M1");
    load(bars);
    EXPECT_EQ(x(), NEWEST_BARS);
}

} // namespace
} // namespace morvane::test
