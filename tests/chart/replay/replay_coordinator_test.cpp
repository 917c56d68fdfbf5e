#include "chart/replay/replay_coordinator.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/replay/replay_bar_queue.h"
#include "chart/replay/replay_fakes.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/loading/scripted_feed.h"
#include "data/storage/candle_repository.h"
#include "support/fake_time.h"
#include "support/held_write_lock.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <thread>

namespace morvane::test {
namespace {

constexpr EpochSeconds T0 = 1'767'225'600; // Thursday 2026-01-01 00:00 UTC
constexpr EpochSeconds OFFSET = 7200;      // the broker's clock runs two hours ahead
constexpr int MINUTES = 3 * 24 * 60;

CandlePayload minute_bar(int n) {
    const double open = 1.1 + 0.0001 * (n % 37) - 0.00005 * (n % 11);
    const double close = open + 0.00003 * ((n % 7) - 3);
    CandlePayload bar;
    bar.time = T0 + 60 * EpochSeconds{n};
    bar.broker_open_ts = bar.time + OFFSET;
    bar.open = open;
    bar.close = close;
    bar.high = std::max(open, close) + 0.0002;
    bar.low = std::min(open, close) - 0.0002;
    bar.volume = 1 + n % 5;
    return bar;
}

Bars minute_bars(int from, int to) {
    Bars bars;
    for (int n = from; n < to; ++n)
        bars.push_back(minute_bar(n));
    return bars;
}

// Built from the minutes, as the feed builds its longer bars.
Bars hour_bars(const Bars& minutes) {
    Bars hours;
    for (const CandlePayload& m : minutes) {
        const EpochSeconds start = m.time - (m.time - T0) % 3600;
        if (hours.empty() || hours.back().time != start) {
            CandlePayload h = m;
            h.time = start;
            h.broker_open_ts = start + OFFSET;
            hours.push_back(h);
            continue;
        }
        CandlePayload& h = hours.back();
        h.high = std::max(h.high, m.high);
        h.low = std::min(h.low, m.low);
        h.close = m.close;
        h.volume += m.volume;
    }
    return hours;
}

class ReplayCoordinatorTest : public testing::Test {
protected:
    void SetUp() override {
        clock.set_now(T0 + MINUTES * 60 + 3600);
        all_minutes = minute_bars(0, MINUTES);
        ASSERT_TRUE(store->candles().upsert_bars({":EURUSD", "M1"}, all_minutes));
        ASSERT_TRUE(store->candles().upsert_bars({":EURUSD", "H1"}, hour_bars(all_minutes)));
        host.panels = {&minutes_panel, nullptr, &hours_panel};
        // Three days of hours are short of an hourly chart's context, which the feed cannot
        // bring here.
        feed.takes_requests = false;
    }

    void toggle_play() { replay.toggle_play_from_view(); }

    // Arms, and picks the start on the chart of minutes.
    void start_at(EpochSeconds start) {
        ASSERT_TRUE(replay.start_requested());
        ASSERT_EQ(replay.state(), ReplaySessionState::Armed);
        ASSERT_TRUE(minutes_chart.delegate->select_replay_start_from_view(minutes_chart, start));
        settle();
    }

    // Lets what the session reads elsewhere come back, and what that starts run.
    void settle() {
        ASSERT_TRUE(wait_until([&] {
            scheduler.run_due();
            return workers.is_idle();
        }));
        scheduler.run_due();
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    ScriptedFeed feed;
    FakeReplayHost host;
    Bars all_minutes;
    FakeChart minutes_chart{minute_bars(MINUTES - 200, MINUTES)};
    FakeChart hours_chart{newest_bars(hour_bars(minute_bars(0, MINUTES)), 50)};
    FakePanel minutes_panel{"eurusd", "m1", &minutes_chart};
    FakePanel hours_panel{"EURUSD", "H1", &hours_chart};
    // While set, the session's reads wait here as behind a slow disk, until a test runs them.
    bool hold = false;
    std::vector<std::function<void()>> held;
    Workers workers{[this](std::function<void()> body) {
        if (hold)
            held.push_back(std::move(body));
        else
            std::thread(std::move(body)).detach();
        return true;
    }};
    ChartReplayCoordinator replay{
        host, {store.shared_candles(), nullptr, nullptr, nullptr}, &feed, scheduler, workers};
};

TEST_F(ReplayCoordinatorTest, WithoutAChartNothingIsArmed) {
    host.panels = {nullptr};
    EXPECT_FALSE(replay.start_requested());
    EXPECT_EQ(replay.state(), ReplaySessionState::Idle);
    EXPECT_EQ(host.statuses.back(), "Open a chart first to use replay.");
}

TEST_F(ReplayCoordinatorTest, EveryChartFollowsOneClockUntilClose) {
    const EpochSeconds start = T0 + 36 * 3600 + 30 * 60; // day two, 12:30
    start_at(start);
    ASSERT_EQ(replay.state(), ReplaySessionState::Ready);
    EXPECT_EQ(host.statuses.back(),
              "Replay is ready. Press Play to start the synchronized session.");
    EXPECT_FALSE(host.checking);
    EXPECT_TRUE(feed.requests.empty());
    EXPECT_EQ(replay.clock().current_time(), start);
    EXPECT_TRUE(minutes_chart.shows_controls);
    EXPECT_FALSE(hours_chart.shows_controls);
    EXPECT_TRUE(minutes_chart.suspended && hours_chart.suspended);
    // The panels' slots stay as they are, a gap included.
    EXPECT_EQ(replay.participants().back().panel_idx, 2);

    for (int step = 1; step <= 45; ++step) {
        ASSERT_TRUE(step % 2 ? replay.step_forward_from_view()
                             : (toggle_play(), scheduler.advance(700ms), toggle_play(), true));
        const EpochSeconds cursor = start + 60 * step;
        ASSERT_EQ(replay.clock().current_time(), cursor);
        EXPECT_EQ(minutes_chart.cursor_bar()->time, cursor);
        // The hour so far, from the server's minutes up to the cursor.
        const EpochSeconds hour = cursor - (cursor - T0) % 3600;
        Bars so_far;
        for (const CandlePayload& m : all_minutes)
            if (m.time >= hour && m.time <= cursor)
                so_far.push_back(m);
        const auto hand_made = build_partial_candle(
            *hours_chart.replay_candle_payload_for_time(cursor), so_far, cursor, 3600);
        ASSERT_TRUE(hours_chart.partial) << step;
        EXPECT_EQ(*hours_chart.partial, *hand_made) << step;
        EXPECT_DOUBLE_EQ(hours_chart.partial->close, all_minutes[(cursor - T0) / 60].close);
    }

    replay.request_stop_from_view();
    EXPECT_EQ(replay.state(), ReplaySessionState::Stopped);
    EXPECT_FALSE(minutes_chart.active || hours_chart.active);
    EXPECT_FALSE(minutes_chart.suspended);
    EXPECT_EQ(minutes_chart.delegate, nullptr);
    EXPECT_EQ(host.restored, (std::vector<int>{0, 2}));
}

TEST_F(ReplayCoordinatorTest, TheWindowGoesOnWhileTheStoreIsRead) {
    hold = true;
    const auto run_held = [&] {
        std::vector<std::function<void()>> jobs = std::exchange(held, {});
        for (auto& job : jobs)
            std::thread(std::move(job)).join();
    };
    const EpochSeconds start = T0 + 40 * 3600;
    ASSERT_TRUE(replay.start_requested());
    ASSERT_TRUE(minutes_chart.delegate->select_replay_start_from_view(minutes_chart, start));
    int reads = 0;
    for (int turn = 0; turn < 20; ++turn) {
        scheduler.run_due();
        QCoreApplication::processEvents();
        if (replay.state() != ReplaySessionState::Checking)
            break;
        // The check and the loading wait for the store; the window does not.
        ASSERT_FALSE(held.empty());
        EXPECT_TRUE(host.checking);
        EXPECT_FALSE(minutes_chart.active || hours_chart.active);
        ++reads;
        run_held();
    }
    EXPECT_GE(reads, 2);
    ASSERT_EQ(replay.state(), ReplaySessionState::Ready);
    EXPECT_FALSE(host.checking);
    EXPECT_EQ(minutes_chart.cursor_bar()->time, start);
    ASSERT_TRUE(hours_chart.partial);
    const Bars first_minute{minute_bar((start - T0) / 60)};
    EXPECT_EQ(*hours_chart.partial,
              *build_partial_candle(*hours_chart.cursor_bar(), first_minute, start, 3600));

    // Near the end of what was read, the next bars are read elsewhere; the steps go on.
    const EpochSeconds first_end = replay.dataset(0)->loaded_until;
    for (int step = 1; step <= 650; ++step) {
        ASSERT_TRUE(replay.step_forward_from_view());
        ASSERT_EQ(minutes_chart.cursor_bar()->time, start + 60 * step);
    }
    EXPECT_EQ(held.size(), 1u);
    EXPECT_EQ(minutes_chart.updates, 0);
    const Bars entered = minutes_chart.dataset;
    run_held();
    ASSERT_TRUE(wait_until([&] { return minutes_chart.updates == 1; }));
    EXPECT_GT(replay.dataset(0)->loaded_until, first_end);
    // The chart is told which bars it had already: all but at most the last, read again.
    EXPECT_GE(minutes_chart.unchanged + 1, entered.size());
    EXPECT_LE(minutes_chart.unchanged, entered.size());
    EXPECT_TRUE(std::equal(entered.begin(),
                           entered.begin() + static_cast<std::ptrdiff_t>(minutes_chart.unchanged),
                           minutes_chart.dataset.begin()));
    EXPECT_EQ(minutes_chart.cursor_bar()->time, start + 650 * 60);
    EXPECT_TRUE(held.empty());
}

// Bars queued behind another connection's write while the replay steps: no step waits for them.
// Past the bars loaded, the charts stay where they are and play holds until the next bars are in;
// then every chart goes to where the clock has come meanwhile. A chart without bars of its own
// has no bar in progress, and the store is not asked for one.
TEST_F(ReplayCoordinatorTest, StepsPastTheLoadedBarsWaitForThemWithoutHoldingTheWindow) {
    ReplayBarQueue writes(store->db_path());
    ChartReplayCoordinator queued{host,
                                  {store.shared_candles(), nullptr, nullptr, nullptr, &writes},
                                  &feed,
                                  scheduler,
                                  workers};
    hours_chart.bars.clear();
    hours_chart.refuses_datasets = true;
    const EpochSeconds start = T0 + 40 * 3600;
    ASSERT_TRUE(queued.start_requested());
    ASSERT_TRUE(minutes_chart.delegate->select_replay_start_from_view(minutes_chart, start));
    settle();
    ASSERT_EQ(queued.state(), ReplaySessionState::Ready);
    const EpochSeconds loaded_until = queued.dataset(0)->loaded_until;
    const int last_loaded = static_cast<int>((loaded_until - start) / 60);

    HeldWriteLock lock(store->db_path(), 10s);
    writes.queue_upsert({":GBPUSD", "M1"}, minute_bars(0, 10), clock.now_ms());
    for (int step = 1; step < last_loaded; ++step) {
        ASSERT_TRUE(queued.step_forward_from_view());
        ASSERT_EQ(minutes_chart.cursor_bar()->time, start + 60 * step);
        ASSERT_EQ(hours_chart.cursor, start + 60 * step);
    }
    EXPECT_FALSE(hours_chart.partial);
    // The loaded end and one step past it.
    ASSERT_TRUE(queued.step_forward_from_view());
    ASSERT_TRUE(queued.step_forward_from_view());
    EXPECT_FALSE(lock.was_let_go());
    const EpochSeconds shown = start + 60 * (last_loaded - 1);
    EXPECT_EQ(minutes_chart.cursor, shown);
    EXPECT_EQ(hours_chart.cursor, shown);
    queued.toggle_play_from_view();
    scheduler.advance(700ms * 5);
    EXPECT_EQ(queued.clock().current_time(), start + 60 * (last_loaded + 1));
    queued.toggle_play_from_view();
    EXPECT_EQ(minutes_chart.updates, 0);

    lock.let_go();
    ASSERT_TRUE(wait_until([&] { return minutes_chart.cursor != shown; }));
    EXPECT_EQ(minutes_chart.updates, 1);
    EXPECT_GT(queued.dataset(0)->loaded_until, loaded_until);
    EXPECT_EQ(minutes_chart.cursor_bar()->time, start + 60 * (last_loaded + 1));
    EXPECT_EQ(hours_chart.cursor, start + 60 * (last_loaded + 1));
    ASSERT_TRUE(queued.step_forward_from_view());
    EXPECT_EQ(minutes_chart.cursor_bar()->time, start + 60 * (last_loaded + 2));
    queued.stop();
}

TEST_F(ReplayCoordinatorTest, PlaysAtItsSpeedAndPausesAtTheHorizon) {
    start_at(T0 + (MINUTES - 63) * 60); // the last hour begins three minutes later
    ASSERT_EQ(replay.state(), ReplaySessionState::Ready);
    replay.set_speed_from_view(3);
    EXPECT_EQ(replay.play_interval(), 233ms);
    replay.toggle_play_from_view();
    EXPECT_TRUE(minutes_chart.playing);
    scheduler.advance(233ms * 62);
    EXPECT_EQ(replay.clock().current_time(), T0 + (MINUTES - 1) * 60);
    EXPECT_EQ(replay.state(), ReplaySessionState::Playing);
    scheduler.advance(233ms);
    EXPECT_EQ(replay.state(), ReplaySessionState::Paused);
    EXPECT_FALSE(minutes_chart.playing);
    EXPECT_FALSE(replay.step_forward_from_view());
    EXPECT_TRUE(replay.step_back_from_view());

    replay.set_speed_from_view(0);
    EXPECT_EQ(replay.play_interval(), 700ms);
    replay.set_speed_from_view(10);
    replay.stop();
    EXPECT_EQ(replay.play_interval(), 70ms); // the speed outlives the session
}

TEST_F(ReplayCoordinatorTest, AChartThatStopsByItselfStopsTheOthers) {
    start_at(T0 + 40 * 3600);
    ASSERT_EQ(replay.state(), ReplaySessionState::Ready);
    EXPECT_TRUE(replay.handle_replay_event(0, " Tick ", 0));
    minutes_chart.active = false;
    EXPECT_TRUE(replay.handle_replay_event(0, "stopped", 0));
    EXPECT_EQ(replay.state(), ReplaySessionState::Stopped);
    EXPECT_FALSE(hours_chart.active);
    EXPECT_EQ(hours_chart.stops, 1);
    EXPECT_FALSE(hours_chart.suspended);
    EXPECT_FALSE(replay.handle_replay_event(0, "stopped", 0));
}

TEST_F(ReplayCoordinatorTest, AsksBeforeAChartChangesOnlyWhileTheReplayRuns) {
    ASSERT_TRUE(replay.start_requested());
    EXPECT_TRUE(replay.can_change_chart_context("Change?"));
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(replay.state(), ReplaySessionState::Armed);

    ASSERT_TRUE(
        minutes_chart.delegate->select_replay_start_from_view(minutes_chart, T0 + 40 * 3600));
    settle();
    ASSERT_EQ(replay.state(), ReplaySessionState::Ready);
    host.consent = false;
    EXPECT_FALSE(replay.can_change_chart_context(""));
    EXPECT_EQ(replay.state(), ReplaySessionState::Ready);
    EXPECT_EQ(host.questions.back(),
              "Changing this chart may break the active replay if enough data is not available.");
    host.consent = true;
    EXPECT_TRUE(replay.can_change_chart_context("Change?"));
    EXPECT_EQ(replay.state(), ReplaySessionState::Stopped);
}

TEST_F(ReplayCoordinatorTest, FetchesWhatIsMissingAndOffersTheEarliestStart) {
    // The minutes begin only on day two: a start on day one lacks its start candle.
    ASSERT_TRUE(store->candles().clear_symbol_timeframe_history({":EURUSD", "M1"}));
    ASSERT_TRUE(store->candles().upsert_bars({":EURUSD", "M1"}, minute_bars(24 * 60, MINUTES)));
    host.failure_choice = "earliest";
    feed.takes_requests = true;
    start_at(T0 + 12 * 3600);
    ASSERT_EQ(replay.state(), ReplaySessionState::Checking);
    ASSERT_EQ(feed.requests.size(), 1u);
    const auto request = feed.requests.front();
    EXPECT_EQ(request.kind, ScriptedFeed::Kind::Page);
    EXPECT_EQ(request.pair, PairKey(":EURUSD", "M1"));
    // From the oldest stored minute, on the broker's clock.
    EXPECT_EQ(request.cursor, T0 + 24 * 3600 + OFFSET);

    // An answer for an id that nobody awaits is not kept.
    HistoryPageResponse stray;
    stray.bars = minute_bars(0, 10);
    feed.answer_page({ScriptedFeed::Kind::Page, request.pair, 0, 0, "replay_nobody"}, stray);
    EXPECT_EQ(store->candles().get_bars_range({":EURUSD", "M1"}, T0, T0 + 600)->size(), 0u);

    // The server has nothing older: the failure dialog, then a check from the earliest start.
    HistoryPageResponse empty;
    empty.reason = "no-data";
    feed.takes_requests = false;
    feed.answer_page(request, empty);
    settle();
    ASSERT_EQ(host.failures.size(), 1u);
    const ReplayAvailabilityResult& failed = host.failures.front();
    ASSERT_EQ(failed.failures.size(), 1u);
    EXPECT_EQ(failed.failures.front().reason, "missing start candle");
    EXPECT_EQ(failed.failures.front().participant.label(), "EURUSD M1");
    EXPECT_EQ(failed.earliest_common_start, T0 + 24 * 3600);
    settle();
    EXPECT_EQ(replay.state(), ReplaySessionState::Ready);
    EXPECT_EQ(replay.start_time(), T0 + 24 * 3600);
}

// A chart of minutes on screen, in a replay with a chart of another pair that trades through the
// first one's weekend. Its last bar before the break was in progress when the replay began, and
// was not stored yet; it has been stored whole since.
class ReplayOfAViewTest : public ReplayCoordinatorTest {
protected:
    // The first minute of the break and the first after it: the bars read ahead grow twice across
    // the break, each time by nothing but its last bar before.
    static constexpr int CLOSE = 1000;
    static constexpr int OPEN = 3800;
    static constexpr int VIEW = 1; // the view's panel; the clock walks the other one's minutes

    void SetUp() override {
        ReplayCoordinatorTest::SetUp();
        const PairKey eurusd{":EURUSD", "M1"};
        ASSERT_TRUE(store->candles().clear_symbol_timeframe_history(eurusd));
        ASSERT_TRUE(store->candles().upsert_bars(eurusd, minute_bars(0, CLOSE - 1)));
        ASSERT_TRUE(store->candles().upsert_bars(eurusd, minute_bars(OPEN, MINUTES)));
        ASSERT_TRUE(store->candles().upsert_bars({":GBPUSD", "M1"}, all_minutes));
        view.resize(800, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.set_context("EURUSD", "M1");
        view.set_price_precision(5, 0.00001);
        Bars held = minute_bars(CLOSE - 200, CLOSE);
        held.back().close = held.back().open;
        held.back().high = held.back().open + 0.0001;
        held.back().low = held.back().open - 0.0001;
        view.set_candles(held);
        scheduler.run_due();
        host.panels = {&pounds_panel, &view_panel};
    }

    // Steps until the view's dataset is another, and lets it reach the chart.
    void step_until_grown() {
        const ReplayDatasetPtr before = replay.dataset(VIEW);
        for (int step = 0; step < 3000 && replay.dataset(VIEW) == before; ++step) {
            ASSERT_TRUE(replay.step_forward_from_view());
            if (!workers.is_idle())
                settle();
        }
        ASSERT_NE(replay.dataset(VIEW), before);
        scheduler.advance(ChartReplayLayer::IDLE_FRAME_INTERVAL);
    }

    // The view holds what parsing all of its dataset gives, and shows it up to the clock.
    void expect_whole_dataset(const char* when) {
        const Bars& bars = replay.dataset(VIEW)->bars;
        const Candles whole = parse_candles(bars, view.canvas().sanitize_rules());
        EXPECT_TRUE(std::ranges::equal(view.all_candles(), whole)) << when;
        const auto after =
            std::ranges::upper_bound(whole, replay.clock().current_time(), {}, &Candle::time);
        ASSERT_NE(after, whole.begin()) << when;
        EXPECT_EQ(view.canvas().candles().back(), *std::prev(after)) << when;
    }

    NativeChartView view{clock, scheduler};
    FakeChart pounds_chart{minute_bars(MINUTES - 200, MINUTES)};
    FakePanel view_panel{"EURUSD", "M1", &view.replay_layer()};
    FakePanel pounds_panel{"GBPUSD", "M1", &pounds_chart};
};

TEST_F(ReplayOfAViewTest, TheNewerReadingOfTheLastBarReachesTheChartWithoutANewBar) {
    const EpochSeconds start = T0 + 60 * (CLOSE - 60);
    ASSERT_TRUE(replay.start_requested());
    ASSERT_TRUE(replay.select_replay_start_from_view(view.replay_layer(), start));
    settle();
    ASSERT_EQ(replay.state(), ReplaySessionState::Ready);
    const ReplayDatasetPtr first = replay.dataset(VIEW);
    ASSERT_TRUE(first->has_more);
    ASSERT_EQ(first->bars.back().time, T0 + 60 * (CLOSE - 1));
    const CandlePayload stored = minute_bar(CLOSE - 1);
    ASSERT_NE(first->bars.back().close, stored.close);
    ASSERT_TRUE(store->candles().upsert_bars({":EURUSD", "M1"}, {stored}));

    // Across the break the growth reads the last bar again and nothing after it.
    ASSERT_NO_FATAL_FAILURE(step_until_grown());
    ASSERT_EQ(replay.dataset(VIEW)->bars.size(), first->bars.size());
    ASSERT_EQ(replay.dataset(VIEW)->bars.back().time, stored.time);
    ASSERT_EQ(replay.dataset(VIEW)->bars.back().close, stored.close);
    ASSERT_GT(replay.clock().current_time(), stored.time);
    expect_whole_dataset("the last bar read again");
    const Candle& shown = view.canvas().candles().back();
    EXPECT_EQ(shown.time, stored.time);
    EXPECT_DOUBLE_EQ(shown.open, stored.open);
    EXPECT_DOUBLE_EQ(shown.high, stored.high);
    EXPECT_DOUBLE_EQ(shown.low, stored.low);
    EXPECT_DOUBLE_EQ(shown.close, stored.close);

    // Read again as it was, it does not make the chart take its bars again.
    const Candle* held = view.all_candles().data();
    ASSERT_NO_FATAL_FAILURE(step_until_grown());
    ASSERT_EQ(replay.dataset(VIEW)->bars.size(), first->bars.size());
    EXPECT_EQ(view.all_candles().data(), held);
    expect_whole_dataset("the last bar read again as it was");

    // The bars after the break come, with the chart's bars before them as they were.
    ASSERT_NO_FATAL_FAILURE(step_until_grown());
    ASSERT_GT(replay.dataset(VIEW)->bars.back().time, T0 + 60 * OPEN);
    expect_whole_dataset("the bars after the break");
    replay.stop();
}

TEST_F(ReplayCoordinatorTest, AMissingCompanionNamesItself) {
    // Minutes of another symbol on the first chart: the hours of EURUSD need their own minutes.
    ASSERT_TRUE(store->candles().clear_symbol_timeframe_history({":EURUSD", "M1"}));
    minutes_panel._symbol = "XAUUSD";
    ASSERT_TRUE(store->candles().upsert_bars({":XAUUSD", "M1"}, all_minutes));
    start_at(T0 + 40 * 3600);
    ASSERT_EQ(host.failures.size(), 1u);
    ASSERT_EQ(host.failures.front().failures.size(), 1u);
    EXPECT_EQ(host.failures.front().failures.front().participant.label(), "EURUSD M1");
    EXPECT_EQ(replay.state(), ReplaySessionState::Stopped);
}

} // namespace
} // namespace morvane::test
