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

// Three live daily charts, which load straight from the server, in a window shown already.
struct ReloadAllTest : LoadingTest {
    ReloadAllTest() {
        loading->arm_startup_chart_init();
        scheduler.advance(120ms);
        for (const char* symbol : {"EURUSD", "GBPUSD", "USDJPY"})
            open_live(symbol, "D1", bars_in(TODAY - 10 * DAY, TODAY + DAY, DAY));
        scheduler.run_due();
        QObject::connect(&loading->events(), &LoadingEvents::alerts_refresh_wanted,
                         [this](const QString& symbol) { loaded << symbol; });
        window.replay_questions = 0;
    }

    // What each turn of the event loop loaded, from the one that asks for the reload on, until no
    // turn is due; a turn that loads nothing is left out.
    std::vector<QStringList> turns(const std::function<void()>& first = [] {}) {
        std::vector<QStringList> turns;
        const auto turn = [&](const std::function<void()>& work) {
            work();
            if (!loaded.isEmpty())
                turns.push_back(std::exchange(loaded, {}));
        };
        turn(first);
        for (auto due = scheduler.next_due(); due && *due <= clock.monotonic();
             due = scheduler.next_due())
            turn([&] { scheduler.run_next(); });
        return turns;
    }

    void reload_all(LoadReason reason = LoadReason::SourceChange) {
        loading->reload_all_charts({.clear_existing = false, .reason = reason});
    }

    // Until the first chart's turn has passed.
    void reload_first_of_all() {
        reload_all();
        ASSERT_TRUE(loaded.isEmpty());
        ASSERT_TRUE(scheduler.run_next());
        ASSERT_EQ(std::exchange(loaded, {}), QStringList{"EURUSD"});
    }

    // The alerts of a loaded chart are refreshed at once and again a little later: only the first
    // counts here.
    QStringList loaded;
    const std::vector<QStringList> one_a_turn{{"EURUSD"}, {"GBPUSD"}, {"USDJPY"}};
};

// The question comes first, in the turn that asks; then each chart has a turn of its own, in slot
// order, and is covered until its answer as a change of source has it.
TEST_F(ReloadAllTest, TakesOneChartATurnInSlotOrderAfterOneQuestion) {
    bool is_first_covered_at_once = true;
    const std::vector<QStringList> taken = turns([&] {
        reload_all();
        EXPECT_EQ(window.replay_questions, 1);
        is_first_covered_at_once = window.panel_at(0).is_covered;
    });
    EXPECT_EQ(taken, one_a_turn);
    EXPECT_FALSE(is_first_covered_at_once);
    EXPECT_EQ(window.replay_questions, 1);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_TRUE(window.panel_at(slot).is_covered) << slot;

    window.allows_change = false;
    EXPECT_THAT(turns([&] { reload_all(); }), testing::IsEmpty());

    // A reload that nobody asked for asks nothing, and takes only the charts it wants.
    window.replay_questions = 0;
    EXPECT_EQ(turns([&] {
                  loading->reload_charts_without_asking(
                      {}, [&](LoadablePanel& panel) { return &panel != &window.panel_at(1); });
              }),
              (std::vector<QStringList>{{"EURUSD"}, {"USDJPY"}}));
    EXPECT_EQ(window.replay_questions, 0);
}

// A second reload while the first is under way: the charts that wait take the newer request, those
// that were reloaded already are reloaded again from the first, and none is reloaded twice for one
// request.
TEST_F(ReloadAllTest, ASecondReloadMeanwhileStartsAgainFromTheFirstChart) {
    reload_first_of_all();
    // A non-blocking reload leaves the charts that show bars uncovered.
    EXPECT_EQ(turns([&] { reload_all(LoadReason::Reload); }), one_a_turn);
    EXPECT_FALSE(window.panel_at(1).is_covered);
    EXPECT_FALSE(window.panel_at(2).is_covered);
}

// What happens to a chart before its turn decides whether the reload still loads it.
TEST_F(ReloadAllTest, PassesOverAChartThatWasLoadedClosedOrPutInAReplayMeanwhile) {
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::vector<QStringList> then;
    };
    const Case cases[] = {
        {"the third chart's Reload Data pressed",
         [&] { loading->on_load_data(2); },
         {{"USDJPY"}, {"GBPUSD"}}},
        {"the third chart switched to another pair",
         [&] { change(2, "AUDUSD", "D1"); },
         {{"AUDUSD"}, {"GBPUSD"}}},
        {"the third chart in a replay",
         [&] { window.panel_at(2).view.in_replay = true; },
         {{"GBPUSD"}}},
        {"the workspace replaced", [&] { loading->forget_panels(); }, {}},
        {"the window closed", [&] { loading->close(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reload_first_of_all();
        EXPECT_EQ(turns(c.meanwhile), c.then);
    }
    // Nor later, with the window closed.
    scheduler.advance(1min);
    EXPECT_THAT(loaded, testing::IsEmpty());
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
    run_due();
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

// A replay begun while the days are deleted keeps its chart as it is, neither covered nor emptied:
// the chart loads again once the replay hands it back.
TEST_F(CacheResetTest, AChartPutInAReplayWhileTheDaysAreDeletedIsLeftToItUntilItEnds) {
    ASSERT_TRUE(loading->history_store()->count_history_cache_records());
    std::optional<HeldWriteLock> lock(std::in_place, store->db_path(), 20s);
    loading->on_reset_storage_cache(window);
    ASSERT_TRUE(reset_has_asked());
    panel.view.in_replay = true;
    lock.reset();
    ASSERT_TRUE(reset_has_answered());
    run_due();
    EXPECT_FALSE(panel.is_covered);
    EXPECT_NE(panel.status, "Cache reset. Reloading history...");
    EXPECT_TRUE(shows(panel, bars));
    EXPECT_TRUE(daily.is_covered);
    const auto requests = feed.requests.size();

    panel.view.in_replay = false;
    serve_panel_again(0);
    ASSERT_EQ(feed.requests.size(), requests + 1);
    EXPECT_EQ(feed.last().pair, EURUSD_H1);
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
    run_due();
    ASSERT_EQ(feed.requests.size(), 4);
}

TEST_F(CacheResetTest, TheChartsAreReloadedAfterAFailureToo) {
    store->close();
    loading->on_reset_storage_cache(window);
    ASSERT_TRUE(reset_has_answered());
    settle();
    EXPECT_TRUE(window.messages.last().startsWith("warning: Failed to reset cache:\n"));
    run_due();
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
