// The data side of a replay against a real store, day files and a feed that answers when told.
#include "chart/replay/replay_bar_queue.h"
#include "chart/replay/replay_data_provider.h"
#include "chart/replay/replay_data_source.h"
#include "chart/replay/replay_materializer.h"

#include "chart/replay/replay_fakes.h"
#include "data/feeds/control_reports.h"
#include "data/loading/history/trading_weekends.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/scripted_feed.h"
#include "data/storage/candle_repository.h"
#include "data/storage/candle_store.h"
#include "data/storage/history_file_store.h"
#include "support/fake_time.h"
#include "support/held_write_lock.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <QSignalSpy>
#include <QTest>
#include <limits>
#include <thread>

namespace morvane::test {
namespace {

constexpr EpochSeconds DAY0 = 1'767'225'600; // Thursday 2026-01-01 00:00 UTC
constexpr EpochSeconds OFFSET = 7200;
const PairKey EURUSD_M1{":EURUSD", "M1"};

CandlePayload minute(EpochSeconds time) {
    CandlePayload bar;
    bar.time = time;
    bar.broker_open_ts = time + OFFSET;
    bar.open = bar.close = 1.1 + 1e-6 * ((time / 60) % 100);
    bar.high = bar.open + 0.0002;
    bar.low = bar.open - 0.0002;
    return bar;
}

// A whole broker day of minutes.
Bars broker_day(EpochSeconds broker_day_start) {
    Bars bars;
    for (int i = 0; i < 1440; ++i)
        bars.push_back(minute(broker_day_start - OFFSET + 60 * i));
    return bars;
}

Bars minutes(EpochSeconds from, EpochSeconds to) {
    Bars bars;
    for (EpochSeconds t = from; t < to; t += 60)
        bars.push_back(minute(t));
    return bars;
}

Bars joined_rows(Bars first, const Bars& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class ReplayHistoryTest : public testing::Test {
protected:
    void SetUp() override { clock.set_now(DAY0 + 10 * SECONDS_PER_DAY); }

    ReplayParticipant participant(int panel = 0) {
        ReplayParticipant p;
        p.panel_idx = panel;
        p.symbol = "EURUSD";
        p.full_symbol = ":EURUSD";
        p.timeframe = "M1";
        p.timeframe_seconds = 60;
        p.view = ReplayRef<ReplayChart>(&chart);
        return p;
    }

    std::size_t stored(EpochSeconds from, EpochSeconds to) {
        return store->candles().get_bars_range(EURUSD_M1, from, to)->size();
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    std::shared_ptr<HistoryFileStore> days =
        HistoryFileStore::open(store->db_path(), store.file_path("hist")).value();
    ControlReports control{clock};
    BarGuard guard{control, clock};
    TradingWeekends weekends{store->state(), days.get()};
    ReplayStores stores{store.shared_candles(), &guard, days, &weekends};
    ScriptedFeed feed;
    FakeChart chart;
    Workers workers;
};

TEST_F(ReplayHistoryTest, DayFilesFillTheStoreWithoutAskingTheServer) {
    for (int d = 1; d <= 4; ++d)
        ASSERT_TRUE(days->write_complete_day(EURUSD_M1, DAY0 + d * SECONDS_PER_DAY,
                                             broker_day(DAY0 + d * SECONDS_PER_DAY))
                        .value());
    // One stored bar tells the broker's offset.
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, {minute(DAY0 + 5 * SECONDS_PER_DAY)}));

    ReplayHistoryMaterializer materializer(stores, &feed, scheduler, workers);
    QSignalSpy finished(&materializer, &ReplayHistoryMaterializer::materialization_finished);
    const EpochSeconds start = DAY0 + 3 * SECONDS_PER_DAY;
    // The day files are copied elsewhere; the answer comes as a signal.
    EXPECT_NE(materializer.materialize({participant()}, start, DAY0 + 5 * SECONDS_PER_DAY - OFFSET),
              "");
    ASSERT_TRUE(wait_until([&] { return finished.size() == 1; }));
    EXPECT_TRUE(materializer.last_result().ready);
    EXPECT_TRUE(feed.requests.empty());
    EXPECT_EQ(stored(start - 340 * 60, start), 340u);
}

TEST_F(ReplayHistoryTest, DayFilesThatAPageOpensAreCopiedElsewhere) {
    for (int d = 1; d <= 4; ++d)
        ASSERT_TRUE(days->write_complete_day(EURUSD_M1, DAY0 + d * SECONDS_PER_DAY,
                                             broker_day(DAY0 + d * SECONDS_PER_DAY))
                        .value());
    std::vector<std::function<void()>> held;
    Workers holding{[&](std::function<void()> body) {
        held.push_back(std::move(body));
        return true;
    }};
    // No stored bar tells the broker's offset: the day files wait for the first page.
    ReplayHistoryMaterializer materializer(stores, &feed, scheduler, holding);
    QSignalSpy finished(&materializer, &ReplayHistoryMaterializer::materialization_finished);
    const EpochSeconds start = DAY0 + 3 * SECONDS_PER_DAY;
    const EpochSeconds horizon = DAY0 + 5 * SECONDS_PER_DAY - OFFSET;
    const auto run_held = [&](int jobs) {
        for (int work = 0; work < jobs; ++work) {
            ASSERT_TRUE(wait_until([&] { return held.size() == 1; }));
            std::thread(std::exchange(held, {}).front()).join();
        }
    };
    ASSERT_FALSE(materializer.materialize({participant()}, start, horizon).isEmpty());
    // The offsets and the coverage are read elsewhere before the first page is asked for.
    run_held(2);
    ASSERT_TRUE(wait_until([&] { return feed.requests.size() == 1; }));

    HistoryPageResponse page;
    page.bars = minutes(horizon - 3600, horizon + 60);
    feed.answer_page(feed.last(), page);
    // The answer is back before the day files are read.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(stored(start - 340 * 60, start), 0u);
    ASSERT_EQ(held.size(), 1u);
    // A repeated answer meanwhile keeps its bars and settles nothing.
    feed.answer_page(feed.last(), page);
    EXPECT_EQ(held.size(), 1u);

    // The answer is checked, the day files it opened copied, it is checked again, and the result
    // is read.
    run_held(4);
    ASSERT_TRUE(wait_until([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished[0][1].value<ReplayHistoryMaterializationResult>().ready);
    EXPECT_EQ(feed.requests.size(), 1u);
    EXPECT_EQ(stored(start - 340 * 60, start), 340u);
}

// The copy of the day files, or the coverage read after it, is held on its thread past the limit of
// the workers' stop, and the stores are closed and let go of meanwhile, as at the close: the work
// then finds them closed rather than gone, and they go with it.
TEST_F(ReplayHistoryTest, WorkHeldPastTheStopKeepsTheStoresItReads) {
    for (const int held_job : {1, 2}) {
        SCOPED_TRACE(held_job == 1 ? "the copy" : "the coverage");
        const QString name = QString("held%1").arg(held_job);
        std::shared_ptr<CandleStore> candles =
            CandleStore::open(store.file_path(name + ".sqlite"), clock, store.secrets()).value();
        std::shared_ptr<HistoryFileStore> day_files =
            HistoryFileStore::open(candles->db_path(), store.file_path(name)).value();
        for (int d = 1; d <= 4; ++d)
            ASSERT_TRUE(day_files->write_complete_day(EURUSD_M1, DAY0 + d * SECONDS_PER_DAY,
                                                      broker_day(DAY0 + d * SECONDS_PER_DAY)));
        ASSERT_TRUE(
            candles->candles().upsert_bars(EURUSD_M1, {minute(DAY0 + 5 * SECONDS_PER_DAY)}));
        const std::weak_ptr<CandleStore> candles_kept = candles;
        const std::weak_ptr<HistoryFileStore> day_files_kept = day_files;

        // The offsets are read first, then the day files copied, then the coverage read.
        std::function<void()> held;
        int jobs = 0;
        Workers holding{[&](std::function<void()> body) {
            if (jobs++ == held_job)
                held = std::move(body);
            else
                body();
            return true;
        }};
        {
            TradingWeekends own_weekends{candles->state(), day_files.get()};
            ReplayHistoryMaterializer materializer(
                {std::shared_ptr<CandleRepository>(candles, &candles->candles()), &guard, day_files,
                 &own_weekends},
                &feed, scheduler, holding);
            ASSERT_FALSE(materializer
                             .materialize({participant()}, DAY0 + 3 * SECONDS_PER_DAY,
                                          DAY0 + 5 * SECONDS_PER_DAY - OFFSET)
                             .isEmpty());
            ASSERT_TRUE(wait_until([&] { return held != nullptr; }));
            EXPECT_FALSE(holding.stop(10ms));
        }
        day_files->close();
        candles->close();
        day_files.reset();
        candles.reset();
        EXPECT_FALSE(candles_kept.expired());
        EXPECT_EQ(day_files_kept.expired(), held_job == 2);

        std::thread(held).join();
        EXPECT_TRUE(candles_kept.expired());
        EXPECT_TRUE(day_files_kept.expired());
    }
}

// Hours without a bar on a trading day between the start and the horizon, which neither edge shows,
// are fetched before the replay passes over them as if the market had been shut.
TEST_F(ReplayHistoryTest, AHoleBetweenTheEdgesIsFetched) {
    const EpochSeconds start = DAY0 + 5 * SECONDS_PER_DAY + 7200; // a Tuesday
    const EpochSeconds horizon = start + 12 * 3600;
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start - 400 * 60, start + 7200)));
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start + 8 * 3600, horizon + 60)));
    ReplayHistoryMaterializer materializer(stores, &feed, scheduler, workers);
    QSignalSpy finished(&materializer, &ReplayHistoryMaterializer::materialization_finished);
    ASSERT_FALSE(materializer.materialize({participant()}, start, horizon).isEmpty());
    ASSERT_TRUE(wait_until([&] { return !feed.requests.empty(); }));
    ASSERT_EQ(feed.requests.size(), 1u);

    HistoryPageResponse page;
    page.bars = minutes(start + 7200, start + 8 * 3600);
    feed.answer_page(feed.last(), page);
    ASSERT_TRUE(wait_until([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished[0][1].value<ReplayHistoryMaterializationResult>().ready);
    EXPECT_EQ(stored(start, horizon), 12u * 60);
}

// The page's bars queue behind another connection's write; the answer is checked once they are in,
// without the window waiting for them.
TEST_F(ReplayHistoryTest, AnAnswerBehindAHeldWriteIsCheckedElsewhere) {
    const EpochSeconds start = DAY0 + 5 * SECONDS_PER_DAY + 7200;
    const EpochSeconds horizon = start + 12 * 3600;
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start - 3600, horizon + 60)));
    ReplayBarQueue writes(store->db_path());
    ReplayStores queued = stores;
    queued.writes = &writes;
    ReplayHistoryMaterializer materializer(queued, &feed, scheduler, workers);
    QSignalSpy finished(&materializer, &ReplayHistoryMaterializer::materialization_finished);
    ASSERT_FALSE(materializer.materialize({participant()}, start, horizon).isEmpty());
    ASSERT_TRUE(wait_until([&] { return !feed.requests.empty(); }));
    ASSERT_EQ(feed.requests.size(), 1u);

    HeldWriteLock lock(store->db_path(), 5s);
    HistoryPageResponse page;
    page.bars = minutes(start - 400 * 60, start - 3600);
    feed.answer_page(feed.last(), page);
    EXPECT_FALSE(lock.was_let_go());
    EXPECT_TRUE(finished.isEmpty());
    lock.let_go();
    ASSERT_TRUE(wait_until([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished[0][1].value<ReplayHistoryMaterializationResult>().ready);
    EXPECT_EQ(feed.requests.size(), 1u);
    EXPECT_EQ(stored(start - 400 * 60, horizon + 60), (horizon + 60 - start + 400 * 60) / 60);
}

// Bars still queued behind another connection's write when the replay starts: the offsets are
// read once they are in, without the window waiting for them.
TEST_F(ReplayHistoryTest, AStartBehindAHeldWriteDoesNotWaitForIt) {
    for (int d = 1; d <= 4; ++d)
        ASSERT_TRUE(days->write_complete_day(EURUSD_M1, DAY0 + d * SECONDS_PER_DAY,
                                             broker_day(DAY0 + d * SECONDS_PER_DAY))
                        .value());
    ReplayBarQueue writes(store->db_path());
    ReplayStores queued = stores;
    queued.writes = &writes;
    ReplayHistoryMaterializer materializer(queued, &feed, scheduler, workers);
    QSignalSpy finished(&materializer, &ReplayHistoryMaterializer::materialization_finished);
    const EpochSeconds start = DAY0 + 3 * SECONDS_PER_DAY;

    HeldWriteLock lock(store->db_path(), 5s);
    // The one bar that tells the broker's offset waits behind the lock.
    writes.queue_upsert(EURUSD_M1, {minute(DAY0 + 5 * SECONDS_PER_DAY)}, clock.now_ms());
    ASSERT_FALSE(
        materializer.materialize({participant()}, start, DAY0 + 5 * SECONDS_PER_DAY - OFFSET)
            .isEmpty());
    EXPECT_FALSE(lock.was_let_go());
    EXPECT_TRUE(finished.isEmpty());
    lock.let_go();
    ASSERT_TRUE(wait_until([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished[0][1].value<ReplayHistoryMaterializationResult>().ready);
    EXPECT_TRUE(feed.requests.empty());
    EXPECT_EQ(stored(start - 340 * 60, start), 340u);
}

TEST_F(ReplayHistoryTest, PagesBackOnlyUntilTheContextIsReached) {
    const EpochSeconds start = DAY0 + 3 * SECONDS_PER_DAY;
    const EpochSeconds horizon = start + 3600;
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start + 600, horizon + 60)));
    ReplayHistoryMaterializer materializer(stores, &feed, scheduler, workers);
    QSignalSpy finished(&materializer, &ReplayHistoryMaterializer::materialization_finished);
    const QString token = materializer.materialize({participant()}, start, horizon);
    ASSERT_FALSE(token.isEmpty());
    ASSERT_TRUE(wait_until([&] { return !feed.requests.empty(); }));
    ASSERT_EQ(feed.requests.size(), 1u);
    EXPECT_EQ(feed.last().cursor, horizon + 60);

    // A page that still leaves the start's hole, with older days behind it: one more page.
    HistoryPageResponse page;
    page.bars = minutes(start - 3600, start - 1800);
    page.has_more = true;
    page.next_cursor = start - 3600 + OFFSET;
    feed.answer_page(feed.last(), page);
    ASSERT_TRUE(wait_until([&] { return feed.requests.size() == 2; }));
    EXPECT_EQ(feed.last().id, feed.requests.front().id);

    // One that reaches past the context's left edge brings no more, whatever the server has.
    page.bars = minutes(start - 400 * 60, start - 3600);
    page.next_cursor = start - 400 * 60 + OFFSET;
    feed.answer_page(feed.last(), page);
    ASSERT_TRUE(wait_until([&] { return finished.size() == 1; }));
    EXPECT_EQ(feed.requests.size(), 2u);
    const auto result = finished[0][1].value<ReplayHistoryMaterializationResult>();
    EXPECT_FALSE(result.ready);
    EXPECT_EQ(result.failures.front().reason, MATERIALIZER_NO_MORE);
    EXPECT_EQ(stored(start - 400 * 60, start - 1800), 370u);
    // What the store holds of the requirement, from its context on, by its edges.
    EXPECT_EQ(result.failures.front().local_first_time, start - 340 * 60);
    EXPECT_EQ(result.failures.front().local_last_time, horizon);
    EXPECT_EQ(result.earliest_common_start, start - 340 * 60);
}

TEST_F(ReplayHistoryTest, ASilentServerEndsTheRunAndLateAnswersAreNotKept) {
    const EpochSeconds start = DAY0 + 3 * SECONDS_PER_DAY;
    ReplayHistoryMaterializer materializer(stores, &feed, scheduler, workers);
    QSignalSpy finished(&materializer, &ReplayHistoryMaterializer::materialization_finished);
    ASSERT_FALSE(materializer.materialize({participant()}, start, start + 3600).isEmpty());
    ASSERT_TRUE(wait_until([&] { return !feed.requests.empty(); }));
    scheduler.advance(60s);
    ASSERT_TRUE(wait_until([&] { return finished.size() == 1; }));
    EXPECT_EQ(finished[0][1].value<ReplayHistoryMaterializationResult>().failures.front().reason,
              MATERIALIZER_TIMED_OUT);
    HistoryPageResponse late;
    late.bars = minutes(start, start + 600);
    feed.answer_page(feed.last(), late);
    EXPECT_EQ(stored(start, start + 600), 0u);
}

// Bars queued behind another connection's write when the last page times out: the window does
// not wait for them, and the run ends once they are in, its failure telling what they hold. A
// cancel meanwhile ends it without a word.
TEST_F(ReplayHistoryTest, ATimeOutBehindQueuedBarsEndsTheRunOnceTheyAreIn) {
    const EpochSeconds start = DAY0 + 3 * SECONDS_PER_DAY;
    ReplayBarQueue writes(store->db_path());
    ReplayStores queued = stores;
    queued.writes = &writes;
    ReplayHistoryMaterializer materializer(queued, &feed, scheduler, workers);
    std::vector<QString> events;
    QObject::connect(
        &materializer, &ReplayHistoryMaterializer::progress_changed,
        [&](int percent, const QString&) { events.push_back(QString::number(percent)); });
    QObject::connect(&materializer, &ReplayHistoryMaterializer::materialization_finished,
                     [&](const QString&, const ReplayHistoryMaterializationResult& result) {
                         events.push_back("finished");
                         ASSERT_EQ(result.failures.size(), 1u);
                         EXPECT_EQ(result.failures[0].reason, MATERIALIZER_TIMED_OUT);
                         EXPECT_EQ(result.failures[0].local_first_time, start - 600);
                         EXPECT_EQ(result.failures[0].local_last_time, start + 540);
                     });

    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "ended");
        ASSERT_FALSE(materializer.materialize({participant()}, start, start + 3600).isEmpty());
        ASSERT_TRUE(wait_until([&] { return feed.requests.size() == (cancelled ? 1u : 2u); }));
        events.clear();
        HeldWriteLock lock(store->db_path(), 5s);
        writes.queue_upsert(EURUSD_M1, minutes(start - 600, start + 600), clock.now_ms());
        scheduler.advance(60s);
        EXPECT_FALSE(lock.was_let_go());
        EXPECT_TRUE(events.empty());
        if (cancelled)
            materializer.cancel();
        lock.let_go();
        if (cancelled) {
            writes.waiter()();
            QTest::qWait(50);
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_TRUE(wait_until([&] { return events.size() == 2; }));
        EXPECT_EQ(events, (std::vector<QString>{"100", "finished"}));
    }
}

TEST_F(ReplayHistoryTest, ThePageBeginsAtTheStretchThatTheCheckSawNotAtAnOlderIsland) {
    const EpochSeconds start = DAY0 + 4 * SECONDS_PER_DAY;
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(DAY0, DAY0 + 3600))); // the island
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start + 1800, start + 7200)));
    ReplayDataProvider provider(stores, &feed, scheduler, workers);
    QSignalSpy finished(&provider, &ReplayDataProvider::fetches_finished);

    // A chart and its companion fail on the same panel: each request has its own id.
    ReplayParticipant hours = participant();
    hours.timeframe = "H1";
    hours.timeframe_seconds = 3600;
    const QString token = provider.request_missing_failures(
        {{participant(), "missing start candle", start, start + 7200, start + 1800, start + 7140},
         {hours, "no local candles are available for replay", start, start + 7200, 0, 0}},
        start);
    ASSERT_TRUE(provider.pending());
    ASSERT_TRUE(wait_until([&] { return feed.requests.size() == 2; }));
    EXPECT_EQ(feed.requests[0].cursor, start + 1800 + OFFSET);
    EXPECT_NE(feed.requests[0].id, feed.requests[1].id);
    EXPECT_EQ(feed.requests[1].pair, PairKey(":EURUSD", "H1"));

    HistoryPageResponse page;
    page.bars = minutes(start - 600, start + 1800);
    feed.answer_page(feed.requests[0], page);
    EXPECT_EQ(stored(start - 600, start + 1800), 40u);
    EXPECT_TRUE(finished.isEmpty());
    feed.answer_page(feed.requests[1], {});
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toString(), token);
}

TEST_F(ReplayHistoryTest, TheProviderPagesBackUntilAPageReachesTheContext) {
    const EpochSeconds start = DAY0 + 4 * SECONDS_PER_DAY;
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start + 1800, start + 7200)));
    ReplayDataProvider provider(stores, &feed, scheduler, workers);
    provider.request_missing_failures(
        {{participant(), "missing start candle", start, start + 7200, start + 1800, start + 7140}},
        start);
    ASSERT_TRUE(wait_until([&] { return feed.requests.size() == 1; }));

    HistoryPageResponse page;
    page.has_more = true;
    // The stretch just after the start is not on the server: no page will bring it.
    page.bars = minutes(start - 3600, start - 600);
    page.next_cursor = start - 3600 + OFFSET;
    feed.answer_page(feed.last(), page);
    ASSERT_TRUE(wait_until([&] { return feed.requests.size() == 2; }));
    EXPECT_EQ(feed.last().cursor, start - 3600 + OFFSET);

    // Past the context's left edge, with the hole still near the start.
    page.bars = minutes(start - 400 * 60, start - 3600);
    page.next_cursor = start - 400 * 60 + OFFSET;
    feed.answer_page(feed.last(), page);
    EXPECT_EQ(feed.requests.size(), 2u);
    EXPECT_FALSE(provider.pending());
}

// A page's bars queue behind another connection's write: the answer returns at once, and whether
// the context is there is read once they are in, which ends the batch without an older page.
TEST_F(ReplayHistoryTest, AnAnswerToTheProviderBehindAHeldWriteIsCheckedElsewhere) {
    const EpochSeconds start = DAY0 + 4 * SECONDS_PER_DAY;
    ASSERT_TRUE(
        store->candles().upsert_bars(EURUSD_M1, minutes(start - 900 * 60, start - 800 * 60)));
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start + 1800, start + 7200)));
    ReplayBarQueue writes(store->db_path());
    ReplayStores queued = stores;
    queued.writes = &writes;
    ReplayDataProvider provider(queued, &feed, scheduler, workers);
    std::vector<QString> events;
    QObject::connect(
        &provider, &ReplayDataProvider::fetch_progress_changed,
        [&](int percent, const QString&) { events.push_back(QString::number(percent)); });
    QObject::connect(&provider, &ReplayDataProvider::fetches_finished,
                     [&] { events.push_back("finished"); });
    provider.request_missing_failures(
        {{participant(), "missing start candle", start, start + 7200, start + 1800, start + 7140}},
        start);
    ASSERT_TRUE(wait_until([&] { return feed.requests.size() == 1; }));
    events.clear();

    HeldWriteLock lock(store->db_path(), 5s);
    HistoryPageResponse page;
    page.has_more = true;
    page.bars = minutes(start - 3600, start + 1800);
    page.next_cursor = start - 3600 + OFFSET;
    feed.answer_page(feed.last(), page);
    EXPECT_FALSE(lock.was_let_go());
    EXPECT_TRUE(provider.pending());
    EXPECT_TRUE(events.empty());
    lock.let_go();
    ASSERT_TRUE(wait_until([&] { return !provider.pending(); }));
    EXPECT_EQ(events, (std::vector<QString>{"100", "100", "finished"}));
    EXPECT_EQ(feed.requests.size(), 1u);
}

// A chart sync's answer asks for older pages only when the server says it has them.
TEST_F(ReplayHistoryTest, ASyncAnswerPagesBackOnlyWhenTheServerHasMore) {
    const EpochSeconds start = DAY0 + 4 * SECONDS_PER_DAY;
    const EpochSeconds horizon = start + 4 * 3600;
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start - 7200, start + 7200)));
    ReplayDataProvider provider(stores, &feed, scheduler, workers);
    for (const bool has_more : {false, true}) {
        feed.requests.clear();
        provider.request_missing_failures({{participant(), "missing candles after start", start,
                                            horizon, start - 7200, start + 7140}},
                                          start);
        ASSERT_TRUE(wait_until([&] { return feed.requests.size() == 1; }));
        ASSERT_EQ(feed.last().kind, ScriptedFeed::Kind::Recover);
        Q_EMIT feed.history_batch(EURUSD_M1, {.request_id = feed.last().id,
                                              .mode = HistoryMode::Recover,
                                              .bars = minutes(start + 7200, horizon),
                                              .has_more = has_more,
                                              .next_cursor = start - 7200 + OFFSET});
        if (has_more) {
            ASSERT_TRUE(wait_until([&] { return feed.requests.size() == 2; }));
        }
        EXPECT_EQ(feed.requests.size(), has_more ? 2u : 1u) << has_more;
        EXPECT_EQ(provider.pending(), has_more);
    }
    EXPECT_EQ(feed.last().cursor, start - 7200 + OFFSET);
}

TEST_F(ReplayHistoryTest, APagesOldestDayIsKeptButNotCalledComplete) {
    const EpochSeconds first_day = DAY0 + 2 * SECONDS_PER_DAY; // broker days
    const EpochSeconds second_day = first_day + SECONDS_PER_DAY;
    Bars bars = broker_day(second_day);
    const Bars first = broker_day(first_day);
    bars.insert(bars.begin(), first.begin() + 120, first.end()); // two hours short at its start
    HistoryPageResponse page;
    page.bars = bars;
    page.server_days = {{first_day, second_day}, {second_day, second_day + SECONDS_PER_DAY}};
    ReplayBarWriter writer(stores);
    writer.keep_page_days(EURUSD_M1, writer.store(EURUSD_M1, bars), page, 5000);
    EXPECT_TRUE(days->load_day_if_complete(EURUSD_M1, first_day)->empty());
    EXPECT_EQ(days->load_day_if_complete(EURUSD_M1, second_day)->size(), 1440u);
    EXPECT_EQ(stored(first_day - OFFSET, second_day - OFFSET), 1320u);
}

// The broker's day in progress is merged but never stored as complete, even where its bars so far
// look like a day of four-hour bars.
TEST_F(ReplayHistoryTest, TodayIsNoCompleteDayHoweverManyBarsItHas) {
    const PairKey hours{":EURUSD", "H4"};
    const EpochSeconds yesterday = DAY0 + 2 * SECONDS_PER_DAY; // broker days
    const EpochSeconds today = yesterday + SECONDS_PER_DAY;
    ControlSnapshot report;
    report.storage_time.emplace();
    report.storage_time->broker_time_msc = (today + 14 * 3600) * 1000;
    report.storage_time->broker_offset_minutes = 120;
    control.apply_report(report);
    Bars bars;
    for (EpochSeconds t = yesterday; t < today + 4 * 4 * 3600; t += 4 * 3600) {
        CandlePayload bar = minute(t - OFFSET);
        bar.confirmed = true;
        bars.push_back(bar);
    }
    HistoryPageResponse page;
    page.bars = bars;
    page.server_days = {{yesterday, today}, {today, today + SECONDS_PER_DAY}};
    ReplayBarWriter writer(stores);
    writer.keep_page_days(hours, writer.store(hours, bars), page, 5000);
    EXPECT_EQ(days->load_day_if_complete(hours, yesterday)->size(), 6u);
    EXPECT_TRUE(days->load_day_if_complete(hours, today)->empty());
    EXPECT_EQ(
        store->candles().get_bars_range(hours, today - OFFSET, today + SECONDS_PER_DAY)->size(),
        4u);
}

TEST_F(ReplayHistoryTest, SnapshotsOfAnyChartAreKeptAndBadBarsDropped) {
    ReplayDataProvider provider(stores, &feed, scheduler, workers);
    Bars bars = minutes(DAY0, DAY0 + 600);
    bars[3].close = std::numeric_limits<double>::quiet_NaN();
    bars[5].open = 0;
    bars.push_back(bars[1]);
    Q_EMIT feed.bars_snapshot(EURUSD_M1, bars);
    EXPECT_EQ(stored(DAY0, DAY0 + 600), 8u);
}

// Where the candles are queued, a snapshot is sanitised where it is written, and what it shows of
// the weekends is learnt here once it has been.
TEST_F(ReplayHistoryTest, AQueuedSnapshotIsSanitisedWhereItIsWrittenAndTheWeekendsLearnOfItAfter) {
    const EpochSeconds saturday = DAY0 + 2 * SECONDS_PER_DAY; // a broker day
    Bars bars = minutes(saturday - OFFSET + 3600, saturday - OFFSET + 4200);
    bars[3].close = std::numeric_limits<double>::quiet_NaN();
    bars[5].open = 0;
    bars.push_back(bars[1]);
    ReplayBarQueue writes(store->db_path());
    ReplayStores queued = stores;
    queued.writes = &writes;
    ReplayDataProvider provider(queued, &feed, scheduler, workers);
    {
        HeldWriteLock lock(store->db_path(), 3s);
        Q_EMIT feed.bars_snapshot(EURUSD_M1, bars);
        EXPECT_FALSE(lock.was_let_go());
        EXPECT_TRUE(weekends.is_closed(EURUSD_M1.symbol, saturday));
    }
    ASSERT_TRUE(wait_until([&] { return !weekends.is_closed(EURUSD_M1.symbol, saturday); }));
    EXPECT_EQ(stored(0, DAY0 + 10 * SECONDS_PER_DAY), 8u);
}

// A snapshot comes while charts load, with the store's write lock held elsewhere and one of its
// days still queued to be written: the window goes on at once, and leaves the days to the chart
// that asked. A replay's fetch that begins at once returns at once too, and its request goes out
// once the bars are in, from where they begin. Of two batches asked meanwhile, the later is sent.
TEST_F(ReplayHistoryTest, ASnapshotIsKeptWithoutWaitingForTheStoreAndAReplayAfterItSeesIt) {
    const EpochSeconds day = DAY0 + 2 * SECONDS_PER_DAY; // a broker day
    Bars bars = broker_day(day);
    std::ranges::copy(
        minutes(day - OFFSET + SECONDS_PER_DAY, day - OFFSET + SECONDS_PER_DAY + 3600),
        std::back_inserter(bars));
    ReplayBarQueue writes(store->db_path());
    ReplayStores queued = stores;
    queued.writes = &writes;
    ReplayDataProvider provider(queued, &feed, scheduler, workers);
    std::vector<QString> events;
    QObject::connect(
        &provider, &ReplayDataProvider::fetch_progress_changed,
        [&](int percent, const QString&) { events.push_back(QString::number(percent)); });
    QObject::connect(&provider, &ReplayDataProvider::fetches_finished,
                     [&](const QString& token) { events.push_back(token); });
    {
        HeldWriteLock lock(store->db_path(), 3s);
        days->queue_complete_day(EURUSD_M1, day, broker_day(day));
        Q_EMIT feed.bars_snapshot(EURUSD_M1, bars);
        EXPECT_FALSE(lock.was_let_go());

        const EpochSeconds start = bars.front().time - 600;
        const ReplayFailure failure{participant(), "missing start candle", start,
                                    start + 7200,  bars.front().time,      start + 7140};
        const QString dropped = provider.request_missing_failures({failure}, start);
        const QString token = provider.request_missing_failures({failure}, start);
        EXPECT_FALSE(lock.was_let_go());
        EXPECT_TRUE(provider.pending());
        EXPECT_TRUE(feed.requests.empty());
        EXPECT_TRUE(events.empty());
        lock.let_go();
        ASSERT_TRUE(wait_until([&] { return !feed.requests.empty(); }));
        QTest::qWait(50);
        ASSERT_EQ(feed.requests.size(), 1u);
        EXPECT_TRUE(feed.last().id.contains(token));
        EXPECT_EQ(feed.last().kind, ScriptedFeed::Kind::Page);
        EXPECT_EQ(feed.last().cursor, bars.front().broker_open_ts);
        EXPECT_EQ(events, (std::vector<QString>{"0"}));
        feed.answer_page(feed.last(), {});
        EXPECT_EQ(events, (std::vector<QString>{"0", "100", "100", token}));
        EXPECT_NE(dropped, token);
    }
    EXPECT_EQ(stored(0, DAY0 + 10 * SECONDS_PER_DAY), bars.size());
    // The day is the one that was queued; the replay wrote none of its own.
    EXPECT_EQ(days->load_day_if_complete(EURUSD_M1, day)->size(), 1440u);
}

TEST_F(ReplayHistoryTest, ASilentBatchEndsOnceAfterItsTimeOut) {
    ReplayDataProvider provider(stores, &feed, scheduler, workers);
    QSignalSpy finished(&provider, &ReplayDataProvider::fetches_finished);
    provider.request_missing_failures(
        {{participant(), "no local candles are available for replay", DAY0, DAY0, 0, 0}}, DAY0);
    ASSERT_TRUE(provider.pending());
    ASSERT_TRUE(wait_until([&] { return !feed.requests.empty(); }));
    scheduler.advance(20s);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(provider.pending());
    scheduler.advance(20s);
    EXPECT_EQ(finished.size(), 1);

    // Without a feed the batch ends before the call returns.
    ReplayDataProvider alone(stores, nullptr, scheduler, workers);
    QSignalSpy at_once(&alone, &ReplayDataProvider::fetches_finished);
    const QString token = alone.request_missing_failures({}, DAY0);
    ASSERT_EQ(at_once.size(), 1);
    EXPECT_EQ(at_once[0][0].toString(), token);
}

TEST_F(ReplayHistoryTest, AGrownDatasetKeepsTheBarsItShowed) {
    const EpochSeconds start = DAY0 + 2 * SECONDS_PER_DAY;
    const EpochSeconds horizon = start + 2 * SECONDS_PER_DAY;
    // The store lacks the first minutes after the start, which only the chart holds.
    chart.bars = minutes(start - 3600, start + 1800);
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start - 400 * 60, start)));
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start + 1800, horizon)));
    ReplayParticipant p = participant();
    p.local_timestamps = chart.replay_available_times();

    ReplayDataSource source(&store->candles());
    source.prepare_session({p}, start, horizon);
    const ReplayDatasetPtr first = source.dataset(0);
    EXPECT_EQ(first->loaded_until, start + 920 * 60);
    EXPECT_EQ(first->bars.front().time, start - 340 * 60);
    EXPECT_TRUE(first->has_more);
    EXPECT_EQ(source.ensure_cursor(0, start + 600), first);

    const ReplayDatasetPtr grown = source.ensure_cursor(0, start + 640 * 60);
    ASSERT_NE(grown, first);
    EXPECT_EQ(grown->loaded_until, start + (920 + 920) * 60);
    EXPECT_EQ(grown->bars.front().time, first->bars.front().time);
    for (EpochSeconds t = start; t < start + 1800; t += 60)
        EXPECT_TRUE(std::ranges::any_of(grown->bars, [&](const CandlePayload& b) {
            return b.time == t;
        })) << t;
    source.reset();
    EXPECT_EQ(source.ensure_cursor(0, start), nullptr);
}

// What a growth gave when it read every bar from the dataset's loaded start again: all the bars,
// the held ones first, ordered again with the rows winning on equal times.
ReplayPreparedDataset read_whole(const ReplayPreparedDataset& current, const Bars& rows,
                                 EpochSeconds to) {
    ReplayPreparedDataset whole = current;
    if (rows.empty()) {
        whole.loaded_until = std::max(current.loaded_until, to);
        whole.has_more = whole.horizon_time > whole.loaded_until;
        return whole;
    }
    Bars all = current.bars;
    all.insert(all.end(), rows.begin(), rows.end());
    whole.bars = normalized_rows(std::move(all));
    if (whole.timeline.empty())
        for (const CandlePayload& bar : whole.bars)
            if (bar.time >= whole.start_time)
                whole.timeline.push_back(bar.time);
    whole.loaded_until = std::max(to, whole.bars.back().time);
    whole.has_more = whole.horizon_time > whole.loaded_until;
    return whole;
}

void expect_same_dataset(const ReplayPreparedDataset& got, const ReplayPreparedDataset& expected,
                         const std::string& name) {
    EXPECT_EQ(got.bars, expected.bars) << name;
    EXPECT_EQ(got.timeline, expected.timeline) << name;
    EXPECT_EQ(got.start_time, expected.start_time) << name;
    EXPECT_EQ(got.horizon_time, expected.horizon_time) << name;
    EXPECT_EQ(got.loaded_from, expected.loaded_from) << name;
    EXPECT_EQ(got.loaded_until, expected.loaded_until) << name;
    EXPECT_EQ(got.has_more, expected.has_more) << name;
}

TEST(ReplayGrowth, MergesTheStretchReadAsAWholeReadWould) {
    const EpochSeconds t0 = DAY0;
    const auto at = [&](int i) { return t0 + 60 * i; };
    const auto repriced = [&](int i, double shift) {
        CandlePayload bar = minute(at(i));
        bar.close += shift;
        bar.high += shift;
        return bar;
    };
    ReplayPreparedDataset held;
    held.bars = minutes(at(0), at(21)); // the last one was in progress when it was read
    held.start_time = at(5);
    held.horizon_time = at(60);
    held.loaded_from = at(0);
    held.loaded_until = at(20);
    held.has_more = true;
    const ReplayDatasetGrowth growth{0, EURUSD_M1, at(20), at(50), at(20)};

    const auto ahead = [&](int from, int to, double shift) {
        Bars rows;
        for (int i = from; i < to; ++i)
            rows.push_back(repriced(i, shift));
        return rows;
    };
    const struct {
        const char* name;
        Bars rows;
    } cases[] = {
        {"grown at the end, the last bar changed", ahead(20, 50, 1e-4)},
        {"only the last bar, changed", ahead(20, 21, 1e-4)},
        {"overlapping the bars held", ahead(15, 40, 2e-4)},
        {"after a gap", ahead(30, 40, 0)},
        {"beyond the horizon", ahead(20, 70, 0)},
        {"out of order and twice",
         {repriced(25, 0), repriced(22, 0), repriced(22, 3e-4), repriced(23, 0), repriced(21, 0)}},
        {"reaching before the bars held",
         joined_rows(minutes(t0 - 180, t0 + 60), ahead(20, 30, 0))},
        {"without a usable time", {minute(0), minute(-60)}},
        {"empty", {}},
    };
    for (const bool with_timeline : {true, false}) {
        ReplayPreparedDataset current = held;
        if (with_timeline)
            for (int i = 5; i < 60; i += 2)
                current.timeline.push_back(at(i));
        const auto pointer = std::make_shared<const ReplayPreparedDataset>(current);
        for (const auto& [what, rows] : cases) {
            const std::string name = std::string(what) + (with_timeline ? "" : ", no timeline");
            const ReplayDatasetPtr grown = ReplayDataSource::grown(pointer, growth, rows);
            ASSERT_TRUE(grown) << name;
            expect_same_dataset(*grown, read_whole(current, rows, growth.to), name);
            // The bars held before the first row read stay first, as they were.
            EpochSeconds first_row = std::numeric_limits<EpochSeconds>::max();
            for (const CandlePayload& row : rows)
                if (row.time > 0)
                    first_row = std::min(first_row, row.time);
            const auto kept = std::ranges::count_if(
                current.bars, [&](const CandlePayload& bar) { return bar.time < first_row; });
            EXPECT_EQ(grown->kept_bars, static_cast<std::size_t>(kept)) << name;
        }
    }
}

TEST_F(ReplayHistoryTest, AGrowthReadsFromTheNewestBarHeldAndTakesItsNewerReading) {
    const EpochSeconds start = DAY0 + 2 * SECONDS_PER_DAY;
    const EpochSeconds horizon = start + 2 * SECONDS_PER_DAY;
    const EpochSeconds last = start + 499 * 60;
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(start - 400 * 60, last)));
    CandlePayload forming = minute(last);
    forming.close = forming.low;
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, {forming}));
    ReplayDataSource source(&store->candles());
    source.prepare_session({participant()}, start, horizon);
    const ReplayDatasetPtr first = source.dataset(0);
    ASSERT_EQ(first->bars.back().time, last);
    ASSERT_EQ(first->bars.back().close, forming.close);
    ASSERT_EQ(first->loaded_until, start + 920 * 60);

    // The bar in progress is done, and the store has the bars after it.
    ASSERT_TRUE(store->candles().upsert_bars(EURUSD_M1, minutes(last, horizon)));
    const EpochSeconds cursor = start + 800 * 60;
    const std::optional<ReplayDatasetGrowth> growth = source.growth_for(0, cursor);
    ASSERT_TRUE(growth);
    EXPECT_EQ(growth->from, last);
    const Bars stretch = ReplayDataSource::read_growth(&store->candles(), *growth);
    ASSERT_FALSE(stretch.empty());
    EXPECT_EQ(stretch.front().time, last);
    EXPECT_LE(stretch.size(), static_cast<std::size_t>((growth->to - last) / 60 + 1));

    const ReplayDatasetPtr grown = source.ensure_cursor(0, cursor);
    ASSERT_NE(grown, first);
    const Bars everything =
        store->candles().get_bars_range(EURUSD_M1, first->loaded_from, growth->to).value();
    expect_same_dataset(*grown, read_whole(*first, everything, growth->to), "grown");
    EXPECT_EQ(std::ranges::find(grown->bars, last, &CandlePayload::time)->close,
              minute(last).close);
}

TEST_F(ReplayHistoryTest, AChartOfMonthsIsReadByTimesAndOnlyItsWindowBarByBar) {
    // The store holds nothing; the chart holds two weeks of minutes.
    chart.bars = minutes(DAY0, DAY0 + 14 * SECONDS_PER_DAY);
    const EpochSeconds start = DAY0 + SECONDS_PER_DAY;
    const EpochSeconds horizon = DAY0 + 15 * SECONDS_PER_DAY;
    ReplayParticipant p = participant();
    p.local_timestamps = chart.replay_available_times();
    // Since the session collected the chart, one bar went and one came: neither counts.
    const EpochSeconds gone = start + 3600;
    std::erase_if(chart.bars, [&](const CandlePayload& bar) { return bar.time == gone; });
    chart.bars.push_back(minute(DAY0 + 14 * SECONDS_PER_DAY));

    ReplayDataSource source(&store->candles());
    source.prepare_session({p}, start, horizon);
    const ReplayDatasetPtr dataset = source.dataset(0);
    ASSERT_TRUE(dataset);
    std::vector<EpochSeconds> expected;
    for (EpochSeconds t : p.local_timestamps)
        if (t >= start && t != gone)
            expected.push_back(t);
    EXPECT_EQ(dataset->timeline, expected);
    // The bars come from the window around the start: 340 minutes before it, 920 from it.
    ASSERT_FALSE(dataset->bars.empty());
    EXPECT_EQ(dataset->bars.front().time, start - 340 * 60);
    EXPECT_EQ(dataset->bars.back().time, start + 920 * 60);
    EXPECT_LE(chart.lookups, 340 + 920 + 1);
    // What is read elsewhere carries the chart's timeline, not another copy of the times collected.
    EXPECT_TRUE(
        ReplayDataSource::request_for(p, start, horizon).participant.local_timestamps.empty());

    // A chart that no longer holds its bars leaves the times collected from the start on.
    chart.bars.clear();
    source.prepare_session({p}, start, horizon);
    const auto from_start = std::ranges::lower_bound(p.local_timestamps, start);
    EXPECT_EQ(source.dataset(0)->timeline,
              std::vector<EpochSeconds>(from_start, p.local_timestamps.end()));
}

} // namespace
} // namespace morvane::test
