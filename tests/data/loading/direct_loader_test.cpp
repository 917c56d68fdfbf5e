/*
 * Exercises chart loading without the coordinator, where bars come straight from a feed snapshot
 * or from the candle store. The scripted feed records requests and answers when a test tells it
 * to, and time moves only as the test advances the scheduler, so a test fixes the order of
 * snapshots, live tails, retries and timeouts. The tests then compare what the fake panels show
 * with what the store holds and what was requested. Startup has to be armed and its delay passed
 * before charts load, which the fixture's constructor sees to.
 */
#include "base/core/files.h"
#include "loading_fixture.h"

#include <limits>

namespace morvane {
namespace {

// The end is exclusive, so the bar at NOW is the last one: a count of 10 gives the opens from NOW
// - 9 minutes to NOW.
Bars last_minutes(int count) {
    return bars_in(NOW - (count - 1) * MINUTE, NOW + MINUTE);
}

struct DirectLoaderTest : LoadingTest {
    DirectLoaderTest() : LoadingTest({.use_coordinator = false}) {
        loading->arm_startup_chart_init();
        scheduler.advance(120ms);
    }

    void cache(const Bars& bars) {
        ASSERT_TRUE(succeeded(store->candles().upsert_bars(EURUSD_M1, bars)));
    }
    Bars cached() { return store->candles().get_bars(EURUSD_M1).value(); }
};

TEST_F(LoadingTest, ChartsLoadDirectlyWhenTheDayFilesCannotBeOpened) {
    ASSERT_TRUE(succeeded(write_file(store.file_path("blocked"), "a file")));
    // A plain file stands where the parent directory should be, so the history root cannot be
    // created. The new loading object has not been armed, hence the second arming below.
    loading.emplace(window, feed, control, *store, settings, clock, scheduler,
                    LoadingSettings{.history_root = store.file_path("blocked/hist")});
    FakePanel& panel = window.add("EURUSD", "M1");
    loading->arm_startup_chart_init();
    scheduler.advance(120ms);
    feed.answer(feed.last(), last_minutes(10));
    EXPECT_EQ(loading->history_store(), nullptr);
    EXPECT_TRUE(shows(panel, last_minutes(10)));
}

TEST_F(DirectLoaderTest, OneSnapshotServesEveryPanelOfItsPairWhichIsThenFramedAndAttached) {
    FakePanel& first = open("EURUSD", "M1");
    FakePanel& second = open("EURUSD", "M1");
    EXPECT_TRUE(first.is_covered && first.is_busy);
    // The snapshot holds 1200 bars, but only the newest 300 are shown and stored. Both panels are
    // served by this first request.
    feed.answer(feed.requests[0], last_minutes(1200));
    for (const FakePanel* panel : {&first, &second}) {
        EXPECT_TRUE(shows(*panel, last_minutes(300)));
        EXPECT_FALSE(panel->is_covered || panel->is_busy);
    }
    EXPECT_EQ(cached().size(), 300);

    // The view is reset before the stream is attached: at 239 ms the reset has happened, and the
    // pair becomes ready only at 240 ms.
    scheduler.advance(239ms);
    EXPECT_EQ(first.view_resets, 1);
    EXPECT_FALSE(feed.ready.contains(EURUSD_M1));
    scheduler.advance(1ms);
    EXPECT_TRUE(feed.ready.contains(EURUSD_M1));
    scheduler.advance(1min);
    EXPECT_EQ(first.status, WAITING_FOR_LIVE);
}

TEST_F(DirectLoaderTest, AChartThatChangesTimeframeInMidLoadGetsOnlyTheNewOnesBars) {
    FakePanel& panel = open("EURUSD", "M1");
    change(0, "EURUSD", "H1");
    // The M1 request is both answered and failed after the switch to H1; neither outcome may touch
    // the chart or keep the H1 request from going out.
    feed.answer(feed.requests[0], last_minutes(10));
    feed.fail(feed.requests[0], "no-data");
    EXPECT_TRUE(shows(panel, {}));
    scheduler.advance(1ms);
    ASSERT_EQ(feed.requests.size(), 2);

    const Bars hours = bars_in(NOW - 10 * HOUR, NOW + HOUR, HOUR);
    feed.answer(feed.last(), hours);
    scheduler.advance(1s);
    // A live M1 bar would turn the status to "Live" and add a candle if it reached the H1 chart.
    tail(EURUSD_M1, {bar_at(NOW, 1.1017)});
    EXPECT_TRUE(shows(panel, hours));
    EXPECT_FALSE(panel.is_covered || panel.is_busy);
    EXPECT_EQ(panel.status, WAITING_FOR_LIVE);
}

TEST_F(DirectLoaderTest, ASavedViewIsKeptAndTheStreamAttachedSooner) {
    window.has_saved_view = true;
    FakePanel& panel = window.add("EURUSD", "M1");
    loading->reload_chart_data(0, {.reset_view = false});
    feed.answer(feed.last(), last_minutes(10));
    // With no default view to frame, 60 ms are enough here, against 240 ms for a chart without a
    // saved view.
    scheduler.advance(60ms);
    EXPECT_TRUE(feed.ready.contains(EURUSD_M1));
    scheduler.advance(1s);
    EXPECT_EQ(panel.view_resets, 0);
}

TEST_F(DirectLoaderTest, TwoLoadsRunAtATimeAndTheNewestRequestIsServedFirst) {
    for (const char* symbol : {"A", "B", "C", "D"})
        open(symbol, "M1");
    ASSERT_EQ(feed.requests.size(), 2);
    // A and B hold the two places while C and D wait. The failure of A frees one, and D, the
    // newest, takes it; the 500-character reason is cut to 160 in the status.
    feed.fail(feed.requests[0], QString(500, 'x'));
    scheduler.run_due();
    EXPECT_EQ(window.panel_at(0).status, "history load failed: " + QString(160, 'x'));
    EXPECT_FALSE(window.panel_at(0).is_covered || window.panel_at(0).is_busy);
    EXPECT_EQ(feed.last().pair.symbol, ":D");

    window.allows_change = false; // the button does not ask here
    loading->on_load_data(1);
    EXPECT_EQ(feed.requests.size(), 3);
    // B's repeated request waits while its first is under way. The timeout frees the places, and B
    // goes before C because it was asked for later.
    scheduler.advance(12s);
    EXPECT_EQ(window.panel_at(3).status,
              "history load failed: Timed out waiting for the initial chart snapshot.");
    ASSERT_EQ(feed.requests.size(), 5);
    EXPECT_EQ(feed.requests[3].pair.symbol, ":B");
}

TEST_F(DirectLoaderTest, AnEmptySnapshotIsRetriedEightTimesEverMoreSlowly) {
    FakePanel& panel = open_live("EURUSD", "M1", {});
    EXPECT_EQ(panel.status, "live unavailable | retrying 1/8");
    // The delay grows by 1200 ms a retry and stops at 6000 ms from the fifth on. One first request
    // and eight retries make the nine counted at the end.
    for (const Millis delay : {1200ms, 2400ms, 3600ms, 4800ms, 6000ms, 6000ms, 6000ms, 6000ms}) {
        const std::size_t sent = feed.requests.size();
        scheduler.advance(delay - 1ms);
        ASSERT_EQ(feed.requests.size(), sent);
        scheduler.advance(1ms);
        EXPECT_EQ(panel.status, "retrying live attach...");
        feed.answer(feed.last(), {});
    }
    scheduler.advance(1min);
    EXPECT_EQ(panel.status, "live unavailable");
    EXPECT_EQ(feed.requests.size(), 9);
}

TEST_F(DirectLoaderTest, StoredBarsAreShownSyncedAndExpandedUntilTheStoreEnds) {
    cache(bars_in(NOW - 755 * MINUTE, NOW - 5 * MINUTE));
    FakePanel& panel = open("EURUSD", "M1");
    EXPECT_EQ(panel.view.candle_count(), 300);
    EXPECT_TRUE(panel.accepts_live && feed.ready.contains(EURUSD_M1));
    EXPECT_THAT(feed.seeded, testing::IsEmpty());
    // The store holds 750 bars, the last at NOW - 6 minutes, and the sync starts from that bar
    // rather than after it.
    EXPECT_EQ(feed.last().cursor, bar_at(NOW - 6 * MINUTE).time);

    feed.answer(feed.last(), last_minutes(7));
    scheduler.advance(1s);
    // The seven synced bars overlap the stored ones by one, so 750 + 6 = 756. The chart grew from
    // 300 to that depth out of the store, without a second request.
    EXPECT_TRUE(shows(panel, last_minutes(756)));
    EXPECT_EQ(feed.requests.size(), 1);
}

TEST_F(DirectLoaderTest, TheExpansionAsksTheServerOnceForWhatTheStoreLacks) {
    cache(last_minutes(300));
    FakePanel& panel = open("EURUSD", "M1");
    scheduler.advance(1s);
    EXPECT_EQ(feed.last().kind, Kind::Page);
    // The expansion aims at 1000 bars: 300 come from the store, so 700 are asked for.
    EXPECT_EQ(feed.last().count, 700);
    feed.answer_page(feed.last(), {.bars = bars_in(NOW - 999 * MINUTE, NOW - 299 * MINUTE)});
    EXPECT_TRUE(shows(panel, last_minutes(1000)));
}

TEST_F(DirectLoaderTest, AChartAtItsFullDepthIsCheckedFromJustBeforeItsFirstBar) {
    cache(last_minutes(1500));
    open("EURUSD", "M1");
    scheduler.advance(1s);
    EXPECT_EQ(feed.last().kind, Kind::Recover);
    // At 1000 bars the chart's first one opens at NOW - 999 minutes, so the cursor lies two
    // minutes before it.
    EXPECT_EQ(feed.last().cursor, bar_at(NOW - 1001 * MINUTE).time);
    EXPECT_EQ(feed.last().count, 1120);
}

TEST_F(DirectLoaderTest, StoredBarsThatCannotBeRightArePrunedOrRepaired) {
    Bars bars = last_minutes(20);
    bars[5].confirmed = false;
    cache(bars);
    ASSERT_TRUE(succeeded(store->candles().set_current_bar(EURUSD_M1, bar_at(NOW - 30 * MINUTE))));
    // Setting the clock back makes the newest stored bars lie in the future.
    clock.set_now(clock.now() - 5 * MINUTE);
    report_time();

    FakePanel& panel = open("EURUSD", "M1");
    EXPECT_EQ(cached().back().broker_open_ts, NOW - 3 * MINUTE);
    EXPECT_EQ(store->candles().get_current_bar(EURUSD_M1).value(), std::nullopt);
    // Of 20 bars, the three from NOW - 2 minutes on are pruned and the unconfirmed one is not
    // shown, which leaves 16. The repair asks from that unconfirmed bar, and the current bar,
    // older than the whole series, is cleared.
    EXPECT_EQ(panel.view.candle_count(), 16);
    EXPECT_EQ(feed.requests[0].cursor, bars[5].time);
}

TEST_F(DirectLoaderTest, LiveBarsAreStoredOnlyForAChartThatTakesThem) {
    FakePanel& panel = open("EURUSD", "M1");
    // Before the snapshot the price is still passed on, but nothing is stored.
    tail(EURUSD_M1, {bar_at(NOW, 1.1001)});
    EXPECT_THAT(cached(), testing::IsEmpty());

    feed.answer(feed.last(), {bar_at(NOW - 5 * MINUTE)});
    tail(EURUSD_M1, {bar_at(NOW - 2 * MINUTE), bar_at(NOW, 1.1002)});
    tail(EURUSD_M1, {bar_at(NOW - 3 * MINUTE)}); // stale
    // Neither the stale bar nor the NaN one may add a price, a quote or a stored bar.
    tail(EURUSD_M1, {bar_at(NOW, std::numeric_limits<double>::quiet_NaN())});
    EXPECT_EQ(prices, (std::vector{1.1001, 1.1002}));
    EXPECT_EQ(quotes, prices);
    ASSERT_TRUE(shows(panel, cached()));
    ASSERT_EQ(cached().size(), 3);
    EXPECT_EQ(cached()[1].source, "live_recovery");
    EXPECT_EQ(cached()[2].confirmed, false);

    // This later bar is put on the view alone, so chart and store agree after the next tail only
    // if it has gone from the chart.
    panel.view.update({bar_at(NOW + 3 * MINUTE)});
    tail(EURUSD_M1, {bar_at(NOW)});
    EXPECT_TRUE(shows(panel, cached()));
}

TEST_F(DirectLoaderTest, TheDemoEngineHearsARepeatedLiveBarOnce) {
    open("EURUSD", "M1");
    feed.answer(feed.last(), {bar_at(NOW - 5 * MINUTE)});
    tail(EURUSD_M1, {bar_at(NOW, 1.1001)});
    tail(EURUSD_M1, {bar_at(NOW - MINUTE), bar_at(NOW, 1.1001)});
    tail(EURUSD_M1, {bar_at(NOW, 1.1002)});
    tail(EURUSD_M1, {bar_at(NOW, 1.1001)});
    EXPECT_EQ(prices, (std::vector{1.1001, 1.1001, 1.1002, 1.1001}));
    // A quote is dropped only when it repeats the one just before it: 1.1001 is heard again once
    // 1.1002 has come between, while prices has an entry for each tail.
    EXPECT_EQ(quotes, (std::vector{1.1001, 1.1002, 1.1001}));
}

TEST_F(DirectLoaderTest, OlderBarsAreFetchedOneRequestAtATime) {
    for (const char* symbol : {"A", "B", "C"})
        open_live(symbol, "M1", last_minutes(10));
    for (const int slot : {0, 0, 1, 2})
        scroll_back(slot, QString::number(slot));
    // Three snapshots and one page: the second scroll of slot 0 adds nothing, and slots 1 and 2
    // wait. Each outcome, be it a page, an error or the 12 s timeout, lets the next one go, up to
    // six requests.
    ASSERT_EQ(feed.requests.size(), 4);

    feed.answer_page(feed.last(), {.bars = bars_in(NOW - 19 * MINUTE, NOW - 9 * MINUTE)});
    EXPECT_TRUE(shows(window.panel_at(0), last_minutes(20)));
    feed.answer_page(feed.last(), {.reason = "http-502"});
    EXPECT_EQ(window.panel_at(1).view.failed, QStringList{"1"});
    scheduler.advance(12s);
    EXPECT_EQ(window.panel_at(2).view.failed, QStringList{"2"});
    EXPECT_EQ(feed.requests.size(), 6);
}

TEST_F(DirectLoaderTest, AChartThatHasJustChangedItsPairStillGetsItsOlderBars) {
    FakePanel& panel = open_live("EURUSD", "H1", {bar_at(NOW)});
    scroll_back(0, "old");
    const auto old_request = feed.last();
    change(0, "GBPUSD", "H1");
    feed.answer(feed.last(), {bar_at(NOW)});
    scroll_back(0, "new");

    // The late page belongs to EURUSD; its bar at NOW - 2 hours would otherwise appear on the
    // GBPUSD chart.
    feed.answer_page(old_request, {.bars = {bar_at(NOW - 2 * HOUR)}});
    feed.answer_page(feed.last(), {.bars = {bar_at(NOW - HOUR)}});
    EXPECT_EQ(panel.view.answered, QStringList{"new"});
    EXPECT_TRUE(shows(panel, hours_in(NOW - HOUR, NOW + HOUR)));
}

TEST_F(DirectLoaderTest, OnlyItsOwnRecoveriesReachAChart) {
    cache(bars_in(NOW - 9 * MINUTE, NOW - 4 * MINUTE));
    FakePanel& panel = open("EURUSD", "M1");
    const auto own = feed.last();
    // This recovery is for the chart's own pair but was not asked for by the chart, so its bar an
    // hour back must stay off it.
    feed.request_chart_sync_broker(EURUSD_M1, NOW - HOUR, {});
    feed.answer(feed.last(), {bar_at(NOW - HOUR)});
    feed.answer(own, last_minutes(6));
    EXPECT_TRUE(shows(panel, last_minutes(10)));
}

TEST_F(DirectLoaderTest, AResetReportClearsThePairAndLoadsItAfresh) {
    FakePanel& panel = open_live("EURUSD", "M1", last_minutes(10));
    // The reset empties both the store and the chart before the new answer comes; the second
    // request is the fresh load.
    Q_EMIT feed.history_reset_required(EURUSD_M1);
    EXPECT_THAT(cached(), testing::IsEmpty());
    EXPECT_TRUE(shows(panel, {}));
    EXPECT_EQ(feed.requests.size(), 2);
}

} // namespace
} // namespace morvane
