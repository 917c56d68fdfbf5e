/*
 * Opens chart panels on a scripted feed and checks what panels, feed and listeners end up with. A
 * test picks a recorded request by its index, then answers or fails it, so an answer can come
 * late, after the panel has moved to another pair. Time moves through advance(), which is how the
 * time-outs are reached. The number of recorded requests is the main evidence of sharing, queueing
 * and retrying, so an added request anywhere in loading shifts the indexes used here.
 */
#include "base/core/json.h"
#include "base/platform/data_folder.h"
#include "data/loading/rules/queue_policy.h"
#include "loading_fixture.h"
#include "support/sandbox.h"

namespace morvane {
namespace {

using PairSessionTest = LoadingTest;

// Fifteen bars, from midnight to the one that opens at NOW, 14:00.
const Bars TODAYS_HOURS = hours_in(TODAY, NOW + HOUR);

TEST(RequestCounts, FollowTheZoomWithinTheirLimits) {
    // The limits are a floor of 300, the last argument of each call, and a ceiling of 2000. Only
    // 1370 lies between them, so it is the one value here that the zoom itself decides.
    EXPECT_EQ(zoom_aware_seed_count(200, 20, 300), 300);
    EXPECT_EQ(zoom_aware_seed_count(10, 0, 300), 300);
    EXPECT_EQ(zoom_aware_seed_count(1000, 20, 300), 1370);
    EXPECT_EQ(zoom_aware_seed_count(5000, 20, 300), 2000);
    EXPECT_EQ(lazy_request_count(0, 300, 300), 300);
    EXPECT_EQ(lazy_request_count(5000, 300, 300), 2000);
}

TEST_F(PairSessionTest, AFirstLoadIsCoveredUntilItsAnswerAndThenGoesLive) {
    QStringList order;
    // Connected only after open(), so signals sent while the load starts are not in the list. The
    // two view signals are recorded to prove that they stay out of it: a first load resets the
    // view instead.
    const auto record = [&](auto signal, const char* name) {
        QObject::connect(&loading->events(), signal, [&order, name] { order << name; });
    };
    FakePanel& panel = open("EURUSD", "H1");
    record(&LoadingEvents::session_time_context_wanted, "sessions");
    record(&LoadingEvents::drawings_wanted, "drawings");
    record(&LoadingEvents::chart_rendered, "rendered");
    record(&LoadingEvents::saved_view_wanted, "saved view");
    record(&LoadingEvents::shown_view_wanted, "shown view");
    EXPECT_TRUE(panel.is_covered && panel.is_busy);
    EXPECT_EQ(panel.status, "Loading today and bridge history from server... Queued 1...");
    EXPECT_EQ(feed.last().count, 1440);
    EXPECT_EQ(feed.targets, (LiveChartTargets{{1, EURUSD_H1}}));

    // A live bar that comes before the history must not even be reported as a price.
    tail(EURUSD_H1, {bar_at(NOW)});
    EXPECT_THAT(prices, testing::IsEmpty());

    feed.answer(feed.last(), TODAYS_HOURS);
    EXPECT_TRUE(shows(panel, TODAYS_HOURS));
    EXPECT_FALSE(panel.is_covered || panel.is_busy);
    EXPECT_EQ(panel.status, WAITING_FOR_LIVE);
    EXPECT_EQ(panel.digits, 5);
    EXPECT_EQ(panel.view_resets, 1);
    EXPECT_EQ(order, (QStringList{"sessions", "drawings", "rendered"}));
    EXPECT_TRUE(feed.ready.contains(EURUSD_H1));
    // The feed is seeded with the last eleven of the fifteen bars, from ten hours before NOW up to
    // NOW.
    EXPECT_EQ(times_of(feed.seeded), times_of(hours_in(NOW - 10 * HOUR, NOW + HOUR)));
}

TEST_F(PairSessionTest, WithoutAResetTheViewIsKeptUnlessItIsSkippedOnce) {
    FakePanel& panel = open_live("EURUSD", "H1", TODAYS_HOURS);
    int restored = 0;
    QObject::connect(&loading->events(), &LoadingEvents::shown_view_wanted, [&] { ++restored; });
    // Uses itself up on the next load: the first reload asks for no restored view, the second one
    // does. It adds no reset of its own, so view_resets keeps the 1 from the first load.
    loading->force_reset_view_once(0);
    for (const int expected : {0, 1}) {
        reload_chart_data(0, {.reset_view = false});
        feed.answer(feed.last(), TODAYS_HOURS);
        EXPECT_EQ(restored, expected);
    }
    EXPECT_EQ(panel.view_resets, 1);
}

// The second panel joins while the request is open, and in lower case, so pairs must be matched
// regardless of case. The third comes after the answer and is served from what is already loaded.
TEST_F(PairSessionTest, PanelsOfOnePairShareOneRequest) {
    FakePanel& first = open("EURUSD", "H1");
    FakePanel& joined = open("eurusd", "h1");
    feed.answer(feed.last(), TODAYS_HOURS);
    FakePanel& late = open("EURUSD", "H1");

    EXPECT_EQ(feed.requests.size(), 1);
    for (const FakePanel* panel : {&first, &joined, &late}) {
        EXPECT_TRUE(shows(*panel, TODAYS_HOURS));
        EXPECT_TRUE(panel->accepts_live && !panel->is_busy && !panel->is_covered);
    }
}

TEST_F(PairSessionTest, ADailyChartWantsAThousandBarsBeforeItIsShared) {
    FakePanel& panel = open("EURUSD", "D1");
    EXPECT_EQ(panel.status, "Loading latest 1000 bars from server... Queued 1...");
    // This makes 999 bars, one too few, so the next panel causes a second request. The 1201 bars
    // of the later answer are enough, and a new panel takes the newest 1000 of them without
    // asking.
    feed.answer(feed.last(), bars_in(TODAY - 998 * DAY, TODAY + DAY, DAY));
    open("EURUSD", "D1");
    ASSERT_EQ(feed.requests.size(), 2);

    feed.answer(feed.last(), bars_in(TODAY - 1200 * DAY, TODAY + DAY, DAY));
    EXPECT_EQ(open("EURUSD", "D1").view.candle_count(), 1000);
    EXPECT_EQ(feed.requests.size(), 2);
}

TEST_F(PairSessionTest, TwoPairsLoadAtATimeAndADroppedOnePassesItsPlaceOn) {
    for (const char* symbol : {"EURUSD", "GBPUSD", "USDJPY", "AUDUSD", "NZDUSD"})
        open(symbol, "H1");
    ASSERT_EQ(feed.requests.size(), 2);
    EXPECT_TRUE(window.panel_at(1).status.endsWith("Queued 2..."));

    // Two requests run, for EURUSD and GBPUSD, and three pairs wait. Dropping USDJPY from the
    // queue starts nothing. Dropping EURUSD frees a place, which goes to AUDUSD because USDJPY is
    // gone.
    change(2, "GBPUSD", "H1"); // drops a waiting pair
    change(0, "GBPUSD", "H1"); // and a running one
    ASSERT_EQ(feed.requests.size(), 3);
    EXPECT_EQ(feed.last().pair.symbol, ":AUDUSD");

    // EURUSD has no panel any more, so its late answer must not reach panel 0, which now waits for
    // GBPUSD.
    feed.answer(feed.requests[0], TODAYS_HOURS);
    EXPECT_TRUE(shows(window.panel_at(0), {}));
    // A failure frees a place just as a drop does, and NZDUSD takes it.
    feed.fail(feed.requests[1], "no-data");
    EXPECT_EQ(feed.last().pair.symbol, ":NZDUSD");
}

TEST_F(PairSessionTest, ASuccessorTakesNeitherTheAnswerNorTheTimeOutOfAForgottenSession) {
    FakePanel& panel = open("EURUSD", "H1");
    // One second short of the 12 s time-out. By the second advance 22 s have passed since the
    // first request but only 11 s since the third, so a timer left over from the old session would
    // show up as a fourth request.
    advance(11s);
    change(0, "GBPUSD", "H1");
    change(0, "EURUSD", "H1");
    advance(11s);
    // Same pair as the running load but an older request, so the pair alone cannot decide whether
    // an answer is accepted.
    feed.answer(feed.requests[0], TODAYS_HOURS);
    EXPECT_EQ(feed.requests.size(), 3);
    EXPECT_TRUE(shows(panel, {}));
}

// The old pair's session lives on in another panel, and must keep its bars to itself.
TEST_F(PairSessionTest, APanelThatChangesTimeframeInMidLoadGetsOnlyTheNewOnesBars) {
    FakePanel& moved = open("EURUSD", "H1");
    FakePanel& kept = open("EURUSD", "H1");
    change(0, "EURUSD", "M1");
    ASSERT_EQ(feed.requests.size(), 2);
    feed.answer(feed.requests[0], TODAYS_HOURS);
    EXPECT_TRUE(shows(moved, {}));
    EXPECT_TRUE(shows(kept, TODAYS_HOURS));

    const Bars minutes = bars_in(NOW - 100 * MINUTE, NOW + MINUTE);
    feed.answer(feed.requests[1], minutes);
    // Both charts have a bar that opens at NOW, with a close of 1.1005. A tail that reached the
    // wrong chart would therefore overwrite that bar with 1.1017 unnoticed by any check of times.
    tail(EURUSD_H1, {bar_at(NOW, 1.1017)});
    EXPECT_TRUE(shows(moved, minutes));
    EXPECT_NE(moved.view.bars.back().close, 1.1017);
    EXPECT_EQ(kept.view.bars.back().close, 1.1017);
}

TEST_F(PairSessionTest, ASilentServerIsAskedTwiceAndThenLeftToTheUser) {
    FakePanel& panel = open("EURUSD", "H1");
    advance(12s);
    ASSERT_EQ(feed.requests.size(), 2);
    // The retry has replaced the first request, whose answer now comes too late to count.
    feed.answer(feed.requests[0], TODAYS_HOURS);
    EXPECT_TRUE(shows(panel, {}));

    advance(12s);
    EXPECT_EQ(feed.requests.size(), 2);
    EXPECT_EQ(panel.status, "Server bootstrap timed out. Reload to retry.");
    EXPECT_FALSE(panel.is_covered || panel.is_busy);

    // A reload by the user starts with a fresh allowance: a third request and, after another 12 s,
    // a fourth.
    on_load_data(0);
    advance(12s);
    ASSERT_EQ(feed.requests.size(), 4);
    feed.answer(feed.last(), TODAYS_HOURS);
    EXPECT_TRUE(shows(panel, TODAYS_HOURS));
}

TEST_F(PairSessionTest, EveryFailureIsNamedAndTheNextAttemptWorks) {
    FakePanel& panel = window.add("EURUSD", "H1");
    // The actions look up feed.last() when they run, after on_load_data() has made the request
    // they are meant for. The expected texts show that a reason is trimmed and that an empty one
    // gets a general text.
    const std::pair<std::function<void()>, QString> failures[] = {
        {[&] { feed.fail(feed.last(), " history api http 503 "); }, "history api http 503"},
        {[&] { feed.fail(feed.last(), ""); }, "History load failed."},
        {[&] { feed.answer(feed.last(), {}); }, "No history data returned from server."},
        {[&] {
             panel.takes_bars = false;
             feed.answer(feed.last(), TODAYS_HOURS);
             panel.takes_bars = true;
         },
         "History render failed. Reload to retry."},
    };
    for (const auto& [fail, status] : failures) {
        on_load_data(0);
        fail();
        EXPECT_EQ(panel.status, status);
        EXPECT_FALSE(panel.is_busy);
    }

    // The feed now returns an empty id, so no answer, failure signal or time-out is needed to end
    // the load. The panel must be released at once.
    feed.takes_requests = false;
    on_load_data(0);
    EXPECT_EQ(panel.status, "History load failed.");
    EXPECT_FALSE(panel.is_covered || panel.is_busy);

    feed.takes_requests = true;
    on_load_data(0);
    feed.answer(feed.last(), TODAYS_HOURS);
    EXPECT_TRUE(shows(panel, TODAYS_HOURS));
}

TEST_F(PairSessionTest, ReloadKeepsALiveChartUncoveredAndLiveEvenWhenItFails) {
    const Bars bars = hours_in(TODAY - 2 * DAY, NOW + HOUR);
    FakePanel& panel = open_live("EURUSD", "H1", bars);
    on_load_data(0);
    EXPECT_TRUE(shows(panel, bars)); // not the stored days, which end yesterday
    EXPECT_FALSE(panel.is_covered);
    EXPECT_EQ(feed.seeded.back().broker_open_ts, NOW);

    feed.fail(feed.last(), "no-data");
    // The failed reload leaves the chart as it was before: live, with its old bars, and without a
    // retry. The two requests are the first load and this reload.
    EXPECT_EQ(panel.status, WAITING_FOR_LIVE);
    tail(EURUSD_H1, {bar_at(NOW, 1.1007)});
    EXPECT_EQ(panel.view.bars.back().close, 1.1007);
    EXPECT_EQ(feed.requests.size(), 2);
}

TEST_F(PairSessionTest, APanelThatChangesToAReloadingPairGetsItsBarsEvenIfTheLoadFails) {
    open("EURUSD", "H1", LoadReason::Reload);
    feed.answer(feed.last(), TODAYS_HOURS);
    // This panel holds a single bar, and a failure delivers none, so the full day it shows at the
    // end can only come from the EURUSD answer above.
    FakePanel& other = open_live("GBPUSD", "H1", {bar_at(NOW)});
    change(1, "EURUSD", "H1");
    feed.fail(feed.last(), "no-data");
    EXPECT_TRUE(shows(other, TODAYS_HOURS));
}

TEST_F(PairSessionTest, BarsTakenBackFromAViewStayInPlaceAndNeverSeedTheFeed) {
    const Bars days = bars_in(TODAY - 5 * DAY, TODAY + DAY, DAY);
    FakePanel& panel = window.add("EURUSD", "D1");
    // The bars are put straight into the view, without any answer from the feed. They may be shown
    // to a panel that joins, but are not good enough to seed the feed with.
    panel.view.set_candles(days);
    on_load_data(0);
    FakePanel& joined = open("EURUSD", "D1");
    feed.fail(feed.last(), "no-data");
    EXPECT_TRUE(shows(joined, days));
    EXPECT_THAT(feed.seeded, testing::IsEmpty());

    tail(EURUSD_D1, {bar_at(TODAY, 1.1007)});
    EXPECT_TRUE(shows(panel, days));
    // The price is passed on although the load failed.
    EXPECT_EQ(prices, std::vector{1.1007});
}

TEST_F(PairSessionTest, AResetReportLoadsFreshBars) {
    FakePanel& panel = open_live("EURUSD", "D1", bars_in(TODAY - DAY, TODAY + DAY, DAY));
    Q_EMIT feed.history_reset_required(EURUSD_D1);
    EXPECT_EQ(panel.status, "Recovery window exceeded. Loading fresh 300 bars... Queued 1...");
    // The pair must stop counting as ready until the fresh bars are in.
    EXPECT_FALSE(feed.ready.contains(EURUSD_D1));
    // One bar replaces the two shown before. Merging would have kept yesterday's.
    feed.answer(feed.last(), {bar_at(TODAY)});
    EXPECT_TRUE(shows(panel, {bar_at(TODAY)}));
}

TEST_F(PairSessionTest, PanelsMayBeDestroyedInMidLoadWithOrWithoutNotice) {
    for (const bool announces : {true, false}) {
        feed.requests.clear();
        for (const char* symbol : {"EURUSD", "GBPUSD", "USDJPY"})
            open(symbol, "H1");
        if (announces)
            loading->forget_panels();
        window.panels.clear();
        feed.answer(feed.requests[0], TODAYS_HOURS);
        tail(EURUSD_H1, TODAYS_HOURS);
        // Far beyond two time-outs of 12 s. The count must stay at 2, so there is neither a retry
        // nor a start for the waiting USDJPY.
        advance(1min);
        EXPECT_EQ(feed.requests.size(), 2);
    }
    // Works only if the abandoned loads have given back their places in the queue.
    EXPECT_TRUE(shows(open_live("USDJPY", "H1", TODAYS_HOURS), TODAYS_HOURS));
}

TEST_F(PairSessionTest, AListenerMayDropTheSessionThatIsCallingIt) {
    // The bars stop at 10:00 and the tail brings 14:00, which leaves a gap. The listener changes
    // the pair in the middle of that call, and the last request must be the new pair's, not one
    // for the dropped session.
    FakePanel& panel = open_live("EURUSD", "H1", hours_in(TODAY, NOW - 3 * HOUR));
    QObject::connect(&loading->events(), &LoadingEvents::demo_quote,
                     [&] { change(0, "GBPUSD", "H1"); });
    tail(EURUSD_H1, {bar_at(NOW)});
    EXPECT_TRUE(shows(panel, {}));
    EXPECT_EQ(feed.last().pair.symbol, ":GBPUSD");
}

TEST_F(PairSessionTest, TheReloadTraceIsWrittenOnlyWhenAskedFor) {
    const QString path = data_path("chart_reload_trace.log");
    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
    open("EURUSD", "H1");
    EXPECT_FALSE(QFile::exists(path));

    // Set after open(), so the first line in the file belongs to the answer and not to the start
    // of the load. The general switch alone has written nothing.
    const ScopedEnvironment reloads("MORVANE_CHART_RELOAD_TRACE", "on");
    feed.answer(feed.last(), TODAYS_HOURS);
    const Json first = parse_json(read_file(path).value().split('\n').first()).value();
    EXPECT_EQ(first["event"], "handle_history_batch");
    EXPECT_EQ(first["pair"], Json::array({":EURUSD", "H1"}));
    EXPECT_EQ(first["bars"]["last_broker"], NOW);
    // The check for a missing file above needs a clean start if the test is repeated.
    QFile::remove(path);
}

} // namespace
} // namespace morvane
