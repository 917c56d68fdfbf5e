/*
 * Checks the candle tables through the two classes that read and write them, and the writer that
 * fills them from its own thread. The candle repository belongs to the store, while the chart
 * cache and the writer open the same file by its path, so what one of them writes can be checked
 * through another. Finished candles and the one current bar of a pair are kept apart and joined on
 * reading. The writer tests depend on the order of jobs, stops and starts.
 */
#include "data/storage/chart_cache_store.h"
#include "data/storage/chart_cache_writer.h"
#include "storage_fixture.h"

#include <QDeadlineTimer>
#include <cmath>
#include <thread>

namespace morvane {
namespace {

using testing::ElementsAre;
using testing::Field;

class CandlesTest : public StorageTest {
protected:
    CandleRepository& candles = store->candles();
    // Opened on the same file as the store, so bars written here are seen by the repository above.
    std::unique_ptr<ChartCacheStoreV2> cache = ChartCacheStoreV2::open(store->db_path()).value();
};

TEST_F(CandlesTest, UpsertReplacesByTimeAndDropsBarsFromTheFuture) {
    const EpochSeconds now = clock.now();
    Bars bars = make_bars(now, 4);
    bars[1].confirmed = false;
    bars[1].source = "live";
    // The bars lie at now, 60, 120 and 180 seconds later. The last is too far in the future and is
    // dropped, which leaves 3.
    EXPECT_EQ(candles.upsert_bars(pair, bars), 3);
    // Has the time of the first bar and replaces it, so its close is 1.75 below; the other two
    // bars stay as they were.
    EXPECT_EQ(candles.upsert_bars(pair, make_bars(now, 1, 60, 1.75)), 1);

    EXPECT_THAT(candles.get_bars(pair).value(),
                ElementsAre(CandlePayload{now, now + BROKER_OFFSET, 1.25, 2, 1, 1.75, 10, true,
                                          "mv_app", now, now + 60},
                            AllOf(Field(&CandlePayload::confirmed, false),
                                  Field(&CandlePayload::source, "live")),
                            Field(&CandlePayload::source, "mv_app")));
    EXPECT_EQ(candles.get_last_bar_time(pair).value(), now + 120);
    EXPECT_EQ(candles.get_last_bar_time({":EURUSD", "M5"}).value(), std::nullopt);
}

TEST_F(CandlesTest, OneBarWithoutAPriceFailsTheWholeBatch) {
    Bars bars = make_bars(DAY, 3);
    bars[2].low = std::nan("");
    // The two sound bars are not stored either: a batch is written as a whole or not at all.
    EXPECT_FALSE(candles.upsert_bars(pair, bars));
    EXPECT_TRUE(candles.get_bars(pair)->empty());
}

TEST_F(CandlesTest, PagesAndRangesExcludeTheirEnd) {
    ASSERT_TRUE(candles.upsert_bars(pair, make_bars(DAY, 5)));
    // These bars lie around the same times, so a query that forgot the pair would return some of
    // them.
    ASSERT_TRUE(candles.upsert_bars({":GBPUSD", "M1"}, make_bars(DAY - 600, 20)));
    // A page holds the newest bars before the given time, oldest first. Before DAY + 180 with a
    // limit of 2 that leaves DAY behind, so there is more. Before DAY + 120 the page is just as
    // full, but nothing older remains. A limit of 0 gives neither bars nor a promise of more.
    const struct {
        EpochSeconds before;
        int limit;
        std::vector<EpochSeconds> times;
        bool has_more;
    } cases[] = {
        {DAY + 180, 2, {DAY + 60, DAY + 120}, true},
        {DAY + 120, 2, {DAY, DAY + 60}, false},
        {DAY + 180, 0, {}, false},
        {0, 2, {}, false},
    };
    for (const auto& c : cases) {
        const BarPage page = candles.get_bars_before_page(pair, c.before, c.limit).value();
        EXPECT_EQ(times_of(page.bars), c.times);
        EXPECT_EQ(page.has_more, c.has_more);
    }
    EXPECT_THAT(times_of(candles.get_bars_range(pair, DAY + 60, DAY + 180).value()),
                ElementsAre(DAY + 60, DAY + 120));
    EXPECT_THAT(candles.get_bar_times_range(pair, DAY + 60, DAY + 180).value(),
                ElementsAre(DAY + 60, DAY + 120));
    // A range that ends before it starts is empty and not an error.
    EXPECT_THAT(candles.get_bar_times_range(pair, DAY + 180, DAY).value(), ElementsAre());
    using Bounds = std::optional<std::pair<EpochSeconds, EpochSeconds>>;
    // The bar at DAY + 240 exists but is the excluded end, so the last one found is DAY + 180.
    // With an end of DAY + 61, the bar at DAY + 60 still counts.
    EXPECT_EQ(candles.get_bar_time_bounds(pair, DAY + 60, DAY + 240).value(),
              Bounds({DAY + 60, DAY + 180}));
    EXPECT_EQ(candles.get_bar_time_bounds(pair, 0, DAY + 61).value(), Bounds({DAY, DAY + 60}));
    EXPECT_EQ(candles.get_bar_time_bounds(pair, DAY + 300, DAY + 900).value(), std::nullopt);
    EXPECT_EQ(candles.get_bar_time_bounds({":EURUSD", "M5"}, 0, DAY * 2).value(), std::nullopt);
}

TEST_F(CandlesTest, TheCurrentBarFollowsOrReplacesTheNewestCandle) {
    ASSERT_TRUE(candles.upsert_bars(pair, make_bars(DAY, 3)));
    // The candles end at DAY + 120. A current bar at DAY + 180 is appended, one at DAY + 60 is out
    // of date and ignored, so the close stays 1.5, and one at DAY + 120 takes the place of the
    // candle.
    const struct {
        EpochSeconds current, last_time;
        double last_close;
    } cases[] = {
        {DAY + 180, DAY + 180, 1.75}, {DAY + 60, DAY + 120, 1.5}, {DAY + 120, DAY + 120, 1.75}};
    for (const auto& c : cases) {
        ASSERT_TRUE(candles.set_current_bar(pair, make_bars(c.current, 1, 60, 1.75)[0]));
        const Bars bars = candles.get_recent_bars_with_current(pair, 2).value();
        // The limit of 2 counts the current bar too, so an appended one pushes the oldest candle
        // out.
        EXPECT_THAT(times_of(bars), ElementsAre(c.last_time - 60, c.last_time));
        EXPECT_EQ(bars.back().close, c.last_close);
    }
    EXPECT_TRUE(candles.get_recent_bars_with_current(pair, 0)->empty());

    // The finished bar must not stay hidden behind its forming self.
    ASSERT_TRUE(candles.upsert_bars(pair, make_bars(DAY + 120, 1, 60, 1.9)));
    EXPECT_EQ(candles.get_recent_bars_with_current(pair, 1)->back().close, 1.9);
}

TEST_F(CandlesTest, BrokerTimesAndTheOffsetComeFromTheNewestBarThatHasThem) {
    Bars bars = make_bars(DAY, 3);
    // Gives the middle bar an offset one hour larger than the first one. The newest bar gets no
    // broker time, which is written as 0, so the middle bar decides the offset.
    bars[1].broker_open_ts += 3600;
    bars[2].broker_open_ts = 0;
    ASSERT_TRUE(cache->upsert_bars(pair, bars));
    EXPECT_EQ(candles.get_utc_offset(pair), BROKER_OFFSET + 3600);
    EXPECT_EQ(candles.get_broker_open_ts(pair, DAY).value(), DAY + BROKER_OFFSET);
    EXPECT_EQ(candles.get_broker_open_ts(pair, DAY + 120).value(), std::nullopt);
    EXPECT_EQ(candles.get_last_broker_open_ts(pair).value(), bars[1].broker_open_ts);

    // The oldest in the window that has a broker time gives the offset; the window's end is out.
    bars[0].broker_open_ts = 0;
    ASSERT_TRUE(candles.upsert_bars(pair, bars));
    EXPECT_EQ(candles.get_first_broker_offset(pair, DAY, DAY + 180).value(), BROKER_OFFSET + 3600);
    // The window holds only the first bar, which now has no broker time; the middle bar lies
    // exactly on the excluded end.
    EXPECT_EQ(candles.get_first_broker_offset(pair, DAY, DAY + 60).value(), std::nullopt);
    EXPECT_EQ(candles.get_first_broker_offset(pair, DAY + 120, DAY + 180).value(), std::nullopt);
    bars[0].broker_open_ts = DAY + BROKER_OFFSET;
    ASSERT_TRUE(candles.upsert_bars(pair, bars));
    EXPECT_EQ(candles.get_first_broker_offset(pair, 0, DAY + 180).value(), BROKER_OFFSET);
    ASSERT_TRUE(candles.clear_symbol_timeframe_history(pair));
    EXPECT_EQ(candles.get_utc_offset(pair), BROKER_OFFSET + 3600) << "remembered without candles";
}

TEST_F(CandlesTest, DeletingTouchesOnlyWhatItNames) {
    ASSERT_TRUE(candles.upsert_bars(pair, make_bars(DAY, 5)));
    ASSERT_TRUE(candles.upsert_bars({":EURUSD", "M5"}, make_bars(DAY, 4, 300)));
    ASSERT_TRUE(candles.set_current_bar(pair, make_bars(DAY + 300, 1)[0]));
    ASSERT_TRUE(store->state().set_kv("view", "kept"));
    // A time of 0 deletes nothing, or the count below would have no candles left for this pair.
    // The next call keeps the bar at DAY + 60 itself, which leaves 2 of 5.
    ASSERT_TRUE(candles.delete_bars_after(pair, 0));
    ASSERT_TRUE(candles.delete_bars_after(pair, DAY + 60));

    // The counts are those from before the clearing: 2 candles of this pair and 4 of the other.
    const CandleCacheCounts before = candles.clear_all_candle_cache().value();
    EXPECT_EQ(before.candles, 2 + 4);
    EXPECT_EQ(before.bar_current, 1);
    EXPECT_EQ(candles.count_candle_cache_records()->total(), 0);
    // Clearing everything also forgets the remembered offset, whereas clearing a single pair keeps
    // it.
    EXPECT_EQ(candles.get_utc_offset(pair), 0);
    EXPECT_EQ(store->state().get_kv("view"), "kept");
}

TEST_F(CandlesTest, HealthNamesTheFirstThingWrongWithTheCache) {
    Bars no_broker_time = make_bars(DAY, 3);
    no_broker_time.back().broker_open_ts = 0;
    // Takes one of 11 bars away, so 10 remain and the cache is deep enough; only the unbroken run
    // at its end differs.
    const auto with_gap_at = [](int index) {
        Bars bars = make_bars(DAY, 11);
        bars.erase(bars.begin() + index);
        return bars;
    };
    // The health check is asked for 10 bars with an unbroken tail of 4. Without index 7 only 8 to
    // 10 follow the gap, which is 3 and too short; without index 6 there are 4. The bars without a
    // broker time are also too few, yet the missing time is what gets named, so the order of the
    // checks matters.
    const struct {
        Bars bars;
        QString reason;
        int tail;
    } cases[] = {
        {{}, "empty", 0},
        {no_broker_time, "missing_broker_ts", 3},
        {make_bars(DAY, 9), "shallow_cache", 9},
        {with_gap_at(7), "fragmented_tail", 3},
        {with_gap_at(6), "ok", 4},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(cache->replace_bars(pair, c.bars));
        const CacheHealth health = cache->assess_pair_health(pair, 60, 10, 4).value();
        EXPECT_EQ(health.reason, c.reason);
        EXPECT_EQ(health.usable, c.reason == "ok");
        EXPECT_EQ(health.contiguous_tail_bars, c.tail);
    }
}

TEST_F(CandlesTest, ReplacingMakesTheNewestUnconfirmedBarCurrentAndLosesNone) {
    // First the middle bar is unconfirmed, then the newest. Either way it becomes the current bar,
    // and all three bars must still come back.
    for (const std::size_t forming : {1u, 2u}) {
        Bars bars = make_bars(DAY, 3);
        bars[forming].confirmed = false;
        ASSERT_TRUE(cache->replace_bars(pair, bars));

        const Bars stored = cache->get_recent_bars_with_current(pair, 10).value();
        ASSERT_EQ(times_of(stored), times_of(bars));
        EXPECT_EQ(stored[forming].confirmed, false);
        EXPECT_EQ(candles.get_current_bar(pair).value().value().time, bars[forming].time);
    }
    // After the second round the newest bar is held only as the current one, so the last finished
    // candle is the one before it.
    EXPECT_EQ(candles.get_last_bar_time(pair).value(), DAY + 60);
}

TEST_F(CandlesTest, TheWriterKeepsItsOrderAcrossAStopThatTimedOut) {
    ChartCacheWriterV2 writer(store->db_path());
    // Holding the database keeps the writer's thread from finishing its jobs, so the flush and the
    // stop both run out of time with work still queued.
    ASSERT_TRUE(store->database().write([&](Sql&) {
        writer.enqueue_upsert(pair, make_bars(DAY - 600, 5));
        writer.enqueue_replace(pair, make_bars(DAY, 1));
        EXPECT_FALSE(writer.flush(0ms));
        writer.stop(0ms);
        writer.start();
        writer.enqueue_upsert(pair, make_bars(DAY + 60, 1));
    }));
    writer.stop(20s);
    // The replace has to run after the first upsert, whose five older bars it removes, and before
    // the last one, whose bar stays. In another order, old bars would remain or DAY + 60 would be
    // lost.
    EXPECT_THAT(times_of(candles.get_bars(pair).value()), ElementsAre(DAY, DAY + 60));
}

// Whether the stop waited or not, what is queued after it is not written, and the thread ends;
// only a start asked for takes writes again.
TEST_F(CandlesTest, TheWriterRefusesWritesAfterAStopUntilItIsStartedAgain) {
    for (const bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "stop" : "ask_to_stop");
        // Each round has a symbol of its own, so bars from the first round cannot show up in the
        // second.
        const PairKey written{waits ? ":EURUSD" : ":GBPUSD", "M1"};
        ChartCacheWriterV2 writer(store->db_path());
        writer.enqueue_upsert(written, make_bars(DAY, 1));
        if (waits)
            writer.stop(20s);
        else
            writer.ask_to_stop();
        writer.enqueue_upsert(written, make_bars(DAY + 60, 1));
        writer.enqueue_replace(written, make_bars(DAY + 120, 1));
        // ask_to_stop returns without waiting, so the end of the thread is polled for, up to a
        // limit.
        QDeadlineTimer limit(10s);
        while (!writer.is_stopped() && !limit.hasExpired())
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(writer.is_stopped());
        // Nothing is waiting any more, and the two refused writes do not count as failures.
        EXPECT_TRUE(writer.flush(0ms));
        EXPECT_THAT(times_of(candles.get_bars(written).value()), ElementsAre(DAY));

        writer.start();
        writer.enqueue_upsert(written, make_bars(DAY + 180, 1));
        EXPECT_TRUE(writer.flush(20s));
        EXPECT_THAT(times_of(candles.get_bars(written).value()), ElementsAre(DAY, DAY + 180));
    }
}

TEST_F(CandlesTest, TheWriterReportsAFailedJobAndCarriesOn) {
    ChartCacheWriterV2 writer(store->db_path());
    writer.enqueue_upsert(pair, make_bars(DAY, 1));
    // The price that is not a number makes this job fail after an earlier one has succeeded.
    writer.enqueue_replace(pair, make_bars(DAY + 60, 1, 60, std::nan("")));
    EXPECT_FALSE(writer.flush(20s));
    writer.enqueue_upsert(pair, make_bars(DAY + 120, 1));
    // The failure was reported by the flush before; this one answers for the newer job alone.
    EXPECT_TRUE(writer.flush(20s));
    // The bar at DAY is still there, so the failed replace did not remove the old bars either.
    EXPECT_THAT(times_of(candles.get_bars(pair).value()), ElementsAre(DAY, DAY + 120));
}

} // namespace
} // namespace morvane
