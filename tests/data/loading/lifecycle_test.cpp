#include "data/loading/chart_diagnostics.h"
#include "data/loading/lifecycle/storage_cache_reset.h"
#include "data/loading/symbol_precision.h"
#include "loading_fixture.h"
#include "support/held_write_lock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <ranges>

#include <thread>

namespace morvane {
namespace {

using LifecycleTest = LoadingTest;

TEST_F(LifecycleTest, ChartsGetTheirBodiesInTurnOnceTheWindowHasBeenShown) {
    for (const char* symbol : {"EURUSD", "GBPUSD", "USDJPY"})
        window.add(symbol, "H1").has_body = false;
    window.panel_at(0).can_have_body = false;
    load(2);
    load(2);
    advance(1s);
    EXPECT_EQ(window.panel_at(2).overlay_text, "Preparing chart...");
    EXPECT_TRUE(window.panel_at(2).is_busy);
    EXPECT_THAT(window.attached, testing::IsEmpty());

    loading->arm_startup_chart_init();
    advance(120ms);
    EXPECT_TRUE(loading->is_ready_for_charts());
    EXPECT_EQ(window.attached, (std::vector{2, 1}));
    EXPECT_EQ(window.panel_at(0).error, "Chart engine failed to load");
    EXPECT_FALSE(window.panel_at(0).is_busy);

    loading->arm_startup_chart_init();
    advance(1s);
    EXPECT_EQ(feed.requests.size(), 2);
}

// Task by task, what each one did: a panel's body and its load are never one task, and the next
// panel's body waits for the load.
TEST_F(LifecycleTest, APanelGetsItsBodyAtOneTurnAndItsLoadAtTheNext) {
    for (const char* symbol : {"EURUSD", "GBPUSD"})
        window.add(symbol, "H1").has_body = false;
    loading->arm_startup_chart_init();
    std::vector<std::string> steps;
    std::size_t bodies = 0;
    std::size_t loads = 0;
    for (int task = 0; task < 100 && loads < 2 && scheduler.run_next(); ++task) {
        settle();
        std::string step;
        for (; bodies < window.attached.size(); ++bodies)
            step += "body" + std::to_string(window.attached[bodies]);
        for (; loads < feed.requests.size(); ++loads)
            step += "load";
        if (!step.empty())
            steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"body0", "load", "body1", "load"}));
}

// Panels closed between a body and its load, as by a switch of workspace: the turns still to come
// load none of them, and the next panels' bodies and loads start again from their first.
TEST_F(LifecycleTest, PanelsForgottenBetweenABodyAndItsLoadAreNotLoaded) {
    for (const char* symbol : {"EURUSD", "GBPUSD"})
        window.add(symbol, "H1").has_body = false;
    loading->arm_startup_chart_init();
    while (window.attached.empty() && scheduler.run_next()) {
    }
    ASSERT_EQ(window.attached, std::vector{0});

    loading->forget_panels();
    advance(1s);
    EXPECT_EQ(window.attached, std::vector{0});
    EXPECT_THAT(feed.requests, testing::IsEmpty());

    load(1);
    advance(1s);
    EXPECT_EQ(window.attached, (std::vector{0, 1}));
    EXPECT_EQ(feed.requests.size(), 1);
}

TEST_F(LifecycleTest, ARefusedReloadChangesNothingAndAnAcceptedOneRefreshesTheAlertsTwice) {
    FakePanel& panel = open_live("EURUSD", "H1", {bar_at(NOW)});
    advance(1s);
    QStringList refreshed;
    QObject::connect(&loading->events(), &LoadingEvents::alerts_refresh_wanted,
                     [&](const QString& symbol) { refreshed << symbol; });
    window.allows_change = false;
    on_load_data(0);
    EXPECT_EQ(panel.status, WAITING_FOR_LIVE);

    window.allows_change = true;
    on_load_data(0);
    on_load_data(7);
    advance(220ms);
    EXPECT_EQ(refreshed, (QStringList{"EURUSD", "EURUSD"}));
}

TEST_F(LifecycleTest, TheSymbolChangeGuardReloadsANearlyEmptyChartOnce) {
    open_live("EURUSD", "H1", {bar_at(NOW)});
    const auto reloads_after_change = [&](const QString& symbol, int bars, Millis wait) {
        change(0, symbol, "M1");
        loading->schedule_symbol_change_reload_guard(0);
        if (bars > 0)
            feed.answer(feed.last(), bars_in(NOW - bars * MINUTE, NOW));
        window.replay_questions = 0;
        advance(wait);
        return window.replay_questions;
    };
    EXPECT_EQ(reloads_after_change("A", 60, 10s), 0);
    EXPECT_EQ(reloads_after_change("B", 59, 10s), 1);
    EXPECT_EQ(reloads_after_change("C", 0, 4649ms), 0); // still busy
    EXPECT_EQ(reloads_after_change("D", 0, 4650ms), 1);
}

TEST_F(LifecycleTest, NothingLoadsAfterClosing) {
    FakePanel& panel = open("EURUSD", "H1");
    loading->close();
    feed.answer(feed.last(), {bar_at(NOW)});
    on_load_data(0);
    advance(1min);
    EXPECT_TRUE(shows(panel, {}));
    EXPECT_EQ(feed.requests.size(), 1);
}

struct CacheResetTest : LoadingTest {
    // The reset asks on this thread once the day files have been counted on the store's, and ends
    // once they have been deleted there.
    testing::AssertionResult reset_has_shown(qsizetype messages) {
        for (QDeadlineTimer deadline(30s); window.messages.size() < messages;) {
            if (deadline.hasExpired())
                return testing::AssertionFailure() << "the reset never showed it";
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return testing::AssertionSuccess();
    }
    testing::AssertionResult reset_has_asked() { return reset_has_shown(1); }
    testing::AssertionResult reset_has_answered() { return reset_has_shown(2); }

    const Bars bars = hours_in(TODAY - 2 * DAY, NOW + HOUR);
    FakePanel& panel = open_live("EURUSD", "H1", bars);
    FakePanel& daily = open_live("EURUSD", "D1", bars_in(TODAY - 999 * DAY, TODAY + DAY, DAY));
};

TEST_F(CacheResetTest, DeletesEverythingAndReloadsAfterOneReplayQuestion) {
    window.replay_questions = 0;
    loading->on_reset_storage_cache(window);
    ASSERT_TRUE(reset_has_answered());
    settle();
    EXPECT_TRUE(window.messages[0].startsWith("This will delete 2 history file cache item(s) ("));
    EXPECT_EQ(window.messages[1], "Deleted 2 history cache file(s), 2 indexed day row(s), and "
                                  "1,000 legacy candle record(s). Charts will reload now.");
    EXPECT_EQ(window.replay_questions, 1);
    EXPECT_THAT(stored_day(TODAY - DAY), testing::IsEmpty());
    EXPECT_TRUE(shows(panel, {}));
    ASSERT_EQ(feed.requests.size(), 4);
    // The daily chart, which reads no days first, may be asked for before the hourly one.
    const auto hourly = std::ranges::find(feed.requests | std::views::drop(2), EURUSD_H1,
                                          &ScriptedFeed::Request::pair);
    ASSERT_NE(hourly, feed.requests.end());
    feed.answer(*hourly, bars);
    EXPECT_TRUE(shows(panel, bars));
}

TEST_F(CacheResetTest, DecliningEitherQuestionDeletesNothing) {
    window.confirms = false;
    loading->on_reset_storage_cache(window);
    ASSERT_TRUE(reset_has_asked());
    window.confirms = true;
    window.allows_change = false;
    loading->on_reset_storage_cache(window);
    ASSERT_TRUE(reset_has_shown(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.messages.size(), 2);
    EXPECT_EQ(stored_day(TODAY - DAY).size(), 24);
    tail(EURUSD_H1, {bar_at(NOW, 1.1009)});
    EXPECT_EQ(panel.view.bars.back().close, 1.1009);
}

// While another writer keeps the days of an answer from being written, the count for the question
// waits for them on the store's thread, and the window goes on; the question counts them.
TEST_F(CacheResetTest, TheQuestionCountsTheQueuedDaysWithoutTheWindowWaitingForThem) {
    ASSERT_TRUE(loading->history_store()->count_history_cache_records());
    std::optional<HeldWriteLock> lock(std::in_place, store->db_path(), 20s);
    loading->history_store()->queue_complete_day(EURUSD_H1, TODAY - 3 * DAY,
                                                 hours_in(TODAY - 3 * DAY, TODAY - 2 * DAY));
    window.confirms = false;
    loading->on_reset_storage_cache(window);
    loading->on_reset_storage_cache(window); // while counting: dropped
    QCoreApplication::processEvents();
    EXPECT_THAT(window.messages, testing::IsEmpty());
    EXPECT_FALSE(lock->was_let_go());
    lock.reset();

    ASSERT_TRUE(reset_has_asked());
    EXPECT_TRUE(window.messages[0].startsWith("This will delete 3 history file cache item(s) ("));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.messages.size(), 1);
}

// While another writer keeps the day files from being deleted, and the chart cache from being
// written, the window goes on: a chart opened meanwhile finds no stored day, and the days of its
// answer are written after the deletion.
TEST_F(CacheResetTest, AChartOpenedWhileTheDaysAreBeingDeletedNeitherWaitsNorLosesItsDays) {
    // The count before the question comes after the days still queued, so they are written first.
    ASSERT_TRUE(loading->history_store()->count_history_cache_records());
    std::optional<HeldWriteLock> lock(std::in_place, store->db_path(), 20s);
    FakePanel& before = open("EURUSD", "M1");
    feed.answer(feed.last(), bars_in(NOW - 10 * MINUTE, NOW, MINUTE)); // to the chart cache
    QElapsedTimer turn;
    turn.start();
    loading->on_reset_storage_cache(window);
    ASSERT_TRUE(reset_has_asked());
    // The writes to the chart cache queued before are waited for off this thread.
    EXPECT_LT(turn.elapsed(), 1000);
    FakePanel& opened = open("EURUSD", "H1");
    EXPECT_TRUE(shows(opened, {}));
    feed.answer(feed.last(), bars);
    EXPECT_TRUE(shows(opened, bars));
    EXPECT_EQ(window.messages.size(), 1);
    EXPECT_FALSE(lock->was_let_go());
    lock.reset();

    ASSERT_TRUE(reset_has_answered());
    EXPECT_TRUE(window.messages[1].startsWith("Deleted 2 history cache file(s)"));
    EXPECT_TRUE(shows(before, {}));
    EXPECT_THAT(store->candles().get_bars(EURUSD_M1).value(), testing::IsEmpty());
    EXPECT_EQ(stored_day(TODAY - DAY).size(), 24);
    EXPECT_EQ(stored_day(TODAY - 2 * DAY).size(), 24);
}

// The candles are cleared where the days were deleted: once the answer is back, another writer
// holding the database keeps the window waiting for nothing, and the charts reload into empty
// tables.
TEST_F(CacheResetTest, TheStoredCandlesAreClearedOffTheWindowsThreadBeforeTheChartsReload) {
    loading->on_reset_storage_cache(window);
    ASSERT_TRUE(reset_has_asked());
    for (QDeadlineTimer deadline(30s); !loading->history_store()->is_queue_empty();)
        ASSERT_FALSE(deadline.hasExpired());
    std::this_thread::sleep_for(200ms); // the answer is posted
    HeldWriteLock lock(store->db_path(), 300ms);
    QElapsedTimer turn;
    turn.start();
    ASSERT_TRUE(reset_has_answered());
    EXPECT_LT(turn.elapsed(), 150);
    EXPECT_FALSE(lock.was_let_go());
    settle();
    EXPECT_EQ(store->candles().count_candle_cache_records().value().total(), 0);
    ASSERT_EQ(feed.requests.size(), 4);
}

TEST_F(CacheResetTest, TheChartsAreReloadedAfterAFailureToo) {
    store->close();
    loading->on_reset_storage_cache(window);
    ASSERT_TRUE(reset_has_answered());
    settle();
    EXPECT_TRUE(window.messages.last().startsWith("warning: Failed to reset cache:\n"));
    EXPECT_EQ(feed.requests.size(), 4);
}

// The store's answer may already wait in the window's queue when the loading closes.
TEST_F(CacheResetTest, AnAnswerThatArrivesAfterClosingIsDropped) {
    loading->on_reset_storage_cache(window);
    ASSERT_TRUE(reset_has_asked());
    loading->history_store()->close(); // after the answer has been posted
    loading->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.messages.size(), 1);
    EXPECT_EQ(feed.requests.size(), 2);
}

TEST(CacheBytes, AreWrittenInTheLargestUnitUpToGigabytes) {
    const std::pair<std::int64_t, QString> cases[] = {
        {-1, "0 B"}, {1023, "1,023 B"}, {1536, "1.5 KB"}, {1LL << 40, "1,024.0 GB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(format_cache_bytes(bytes), text);
}

TEST_F(LifecycleTest, PrecisionComesFromThisServersMetadataElseFromThePrice) {
    const auto digits = [&](const QString& symbol, double close) {
        return loading->symbol_precision().precision_for(symbol, close).digits;
    };
    const auto synced = [&](const QString& base, const QString& status) {
        EXPECT_TRUE(store->state().set_state("chart_symbol_metadata_sync_last_api_base", base));
        EXPECT_TRUE(store->state().set_state("chart_symbol_metadata_sync_last_status", status));
    };
    for (const auto& [close, expected] : {std::pair{1.2, 5}, {12.5, 3}, {50.0, 2}, {0.0, 2}})
        EXPECT_EQ(digits(":X", close), expected);
    EXPECT_EQ(digits(":GBPUSD", 0.0), 5);

    ASSERT_TRUE(store->symbols().replace_chart_symbol_metadata(
        {{"X", 4, 0.0001, 1.0}, {"Y", 4, 0.0001, 0.0}}));
    synced("https://data.example/api", "ok");
    EXPECT_EQ(digits(":X", 100.0), 4);
    EXPECT_EQ(digits(":Y", 100.0), 2);
    synced("https://other.example/api", "ok");
    EXPECT_EQ(digits(":X", 100.0), 2);
    synced("https://other.example/api", "fallback:error");
    EXPECT_EQ(digits(":X", 100.0), 4);
}

TEST(ChartDiagnosticsLabels, ShowTheLastSnapshotTimeAndLiveGap) {
    FakeClock clock;
    ChartDiagnostics diagnostics(clock);
    EXPECT_EQ(diagnostics.source_label(), (LabelText{"Chart : Morvane", "Active chart source"}));

    diagnostics.mark_chart_reload_started(EURUSD_M1);
    diagnostics.mark_chart_live_update(EURUSD_M1);
    EXPECT_EQ(diagnostics.diagnostics_label().text, "snap:- | live:-");
    clock.advance(500ms);
    diagnostics.mark_chart_snapshot_arrived(EURUSD_M1);
    diagnostics.mark_chart_live_update(EURUSD_H1);
    EXPECT_EQ(diagnostics.diagnostics_label().tooltip,
              "snapshot=500ms | live_gap=500ms | symbol=EURUSD | tf=H1");
    diagnostics.mark_chart_snapshot_arrived(EURUSD_M1);
    EXPECT_EQ(diagnostics.diagnostics_label().text, "snap:- | live:500ms");

    diagnostics.refresh_chart_diag_labels();
    EXPECT_EQ(diagnostics.source_label().text, "Chart : MVDP");
}

TEST(ChartDiagnosticsLabels, RoundFractionsOfAMillisecondToTheNearestHalvesToEven) {
    for (const auto& [elapsed, shown] : {std::pair{Micros(400), "snap:0ms | live:0ms"},
                                         {Micros(2'500), "snap:2ms | live:2ms"},
                                         {Micros(3'500), "snap:4ms | live:4ms"},
                                         {Micros(2'501), "snap:3ms | live:3ms"}}) {
        FakeClock clock;
        ChartDiagnostics diagnostics(clock);
        diagnostics.mark_chart_reload_started(EURUSD_M1);
        diagnostics.mark_chart_live_update(EURUSD_M1);
        clock.advance_fine(elapsed);
        diagnostics.mark_chart_snapshot_arrived(EURUSD_M1);
        diagnostics.mark_chart_live_update(EURUSD_M1);
        EXPECT_EQ(diagnostics.diagnostics_label().text, shown) << elapsed.count();
    }
}

} // namespace
} // namespace morvane
