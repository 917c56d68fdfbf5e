// What the store costs over plain SQLite, whether paging slows as a table grows, how long a day
// file takes to read, and what the window waits for when a store of many days is searched or
// cleared.
#include "base/platform/secret_protector.h"
#include "data/storage/candle_store.h"
#include "data/storage/day_file.h"
#include "data/storage/history_file_store.h"
#include "held_write.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <future>
#include <random>
#include <utility>

namespace morvane {
namespace {

constexpr EpochSeconds FIRST_DAY = 1'420'070'400; // 2015-01-01
constexpr EpochSeconds BROKER_OFFSET = 2 * SECONDS_PER_HOUR;
constexpr int PAGE_BARS = 1000;

// A random walk in five-digit prices, so that texts and compression behave as with real bars.
Bars minute_bars(std::int64_t count) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> move(-20, 20);
    std::uniform_int_distribution<int> wick(0, 12);
    std::uniform_int_distribution<int> ticks(1, 400);
    Bars bars;
    int close = 110'000;
    for (std::int64_t i = 0; i < count; ++i) {
        const int open = std::exchange(close, close + move(random));
        const EpochSeconds broker_time = FIRST_DAY + i * SECONDS_PER_MINUTE;
        bars.push_back({.time = broker_time - BROKER_OFFSET,
                        .broker_open_ts = broker_time,
                        .open = open / 1e5,
                        .high = (std::max(open, close) + wick(random)) / 1e5,
                        .low = (std::min(open, close) - wick(random)) / 1e5,
                        .close = close / 1e5,
                        .volume = static_cast<double>(ticks(random))});
    }
    return bars;
}

struct Scratch {
    QTemporaryDir folder;
    SystemClock clock;
    SecretProtector secrets;
    std::shared_ptr<CandleStore> store =
        CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value();
    PairKey pair{":EURUSD", "M1"};
};

void store_upsert(benchmark::State& state) {
    const Scratch scratch;
    const Bars bars = minute_bars(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(scratch.store->candles().upsert_bars(scratch.pair, bars).value());
}

void raw_sqlite_upsert(benchmark::State& state) {
    const Scratch scratch;
    const Bars bars = minute_bars(state.range(0));
    sqlite3* connection = nullptr;
    sqlite3_open_v2(qUtf8Printable(scratch.store->db_path()), &connection,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(connection, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* replace = nullptr;
    sqlite3_prepare_v2(
        connection,
        "REPLACE INTO candles (symbol, tf, source, confirmed, t, broker_open_ts, o, h, l, c, v)"
        " VALUES (':EURUSD', 'M1', 'mv_app', 1, ?, ?, ?, ?, ?, ?, ?)",
        -1, &replace, nullptr);

    for (auto _ : state) {
        sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr);
        for (const CandlePayload& bar : bars) {
            int index = 0;
            for (const EpochSeconds time : {bar.time, bar.broker_open_ts})
                sqlite3_bind_int64(replace, ++index, time);
            for (const double value : {bar.open, bar.high, bar.low, bar.close, bar.volume})
                sqlite3_bind_double(replace, ++index, value);
            sqlite3_step(replace);
            sqlite3_reset(replace);
        }
        sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(replace);
    sqlite3_close(connection);
    if (scratch.store->candles().count_candle_cache_records()->candles != state.range(0))
        state.SkipWithError("the bars were not written");
}

void store_page(benchmark::State& state) {
    const Scratch scratch;
    const Bars bars = minute_bars(state.range(0));
    scratch.store->candles().upsert_bars(scratch.pair, bars).value();

    // Pages from all over the table, so that the large one cannot answer from SQLite's cache.
    std::mt19937 random(1);
    std::uniform_int_distribution<std::size_t> position(PAGE_BARS, bars.size() - 1);
    for (auto _ : state) {
        const EpochSeconds before = bars[position(random)].time;
        benchmark::DoNotOptimize(
            scratch.store->candles().get_bars_before_page(scratch.pair, before, PAGE_BARS).value());
    }
}

void day_file_read(benchmark::State& state) {
    const Scratch scratch;
    const auto history =
        HistoryFileStore::open(scratch.store->db_path(), scratch.folder.filePath("hist")).value();
    history->write_complete_day(scratch.pair, FIRST_DAY, minute_bars(state.range(0))).value();
    for (auto _ : state) {
        if (std::ssize(history->load_day_if_complete(scratch.pair, FIRST_DAY).value()) !=
            state.range(0)) {
            state.SkipWithError("the day did not load");
            break;
        }
    }
}

// A state value written while another thread is 10 ms into its own write to the store, as the
// chart cache and the day files write in their turns: directly (0), or queued (1) as the trade
// panel and the charts' views are. What is timed is the caller's wait.
void state_write_store_busy(benchmark::State& state) {
    Scratch scratch;
    StateRepository& repository = scratch.store->state();
    int change = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<HeldWrite> held(std::in_place, scratch.store->database(), 10ms);
        const QString value = QString::number(++change);
        state.ResumeTiming();
        if (state.range(0) == 0)
            repository.set_state("trade_ui:1", value).value();
        else
            repository.queue_state("trade_ui:1", value);
        state.PauseTiming();
        held.reset();
        state.ResumeTiming();
    }
    repository.wait_for_queued();
}

// One day of H1 bars from its start on the broker's clock.
Bars hourly_day(EpochSeconds day_start) {
    Bars bars;
    for (int hour = 0; hour < 24; ++hour) {
        const EpochSeconds broker_time = day_start + hour * SECONDS_PER_HOUR;
        bars.push_back({.time = broker_time - BROKER_OFFSET,
                        .broker_open_ts = broker_time,
                        .open = 1.1,
                        .high = 1.2,
                        .low = 1.0,
                        .close = 1.15,
                        .volume = 10});
    }
    return bars;
}

// A history store of many days: `symbols` symbols of two years of H1 days each, with their files
// and index rows, written as the store writes them but in one transaction.
struct ManyDays {
    static constexpr int DAYS = 520;

    explicit ManyDays(int symbols) {
        for (int symbol = 0; symbol < symbols; ++symbol)
            pairs.push_back({":SYM" + QString::number(symbol), "H1"});
        fill();
    }

    void fill() {
        std::ignore = scratch.store->database().write([&](Sql& sql) {
            for (const PairKey& pair : pairs) {
                for (int day = 0; day < DAYS; ++day) {
                    const EpochSeconds day_start = FIRST_DAY + day * SECONDS_PER_DAY;
                    const auto file =
                        day_file::write(root, pair, day_start,
                                        day_file::encode(pair, day_start, hourly_day(day_start)));
                    sql.execute("REPLACE INTO history_day_status (symbol, tf, day_start, status,"
                                " bar_count, size_bytes, sha256, rules_version) VALUES"
                                " (?, ?, ?, 'complete', 24, ?, ?, ?)",
                                pair.symbol, pair.timeframe, day_start, file->size_bytes,
                                file->sha256, day_file::RULES_VERSION);
                }
            }
        });
    }

    Scratch scratch;
    QString root = scratch.folder.filePath("hist");
    std::unique_ptr<HistoryFileStore> history =
        HistoryFileStore::open(scratch.store->db_path(), root).value();
    std::vector<PairKey> pairs;
};

// The newest stored day before a time, as a chart's first load and its scroll back ask, in a store
// of 28 symbols of two years each: alone (0); while another connection is 10 ms into a write (1);
// and so, with a day of the pair queued just before (2), as when an answer has just come.
void day_lookup(benchmark::State& state) {
    ManyDays store(28);
    const PairKey& pair = store.pairs[13];
    const EpochSeconds end = FIRST_DAY + ManyDays::DAYS * SECONDS_PER_DAY;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<HeldWrite> held;
        if (state.range(0) >= 1)
            held.emplace(store.scratch.store->database(), 10ms);
        if (state.range(0) == 2)
            store.history->queue_complete_day(pair, end - SECONDS_PER_DAY,
                                              hourly_day(end - SECONDS_PER_DAY));
        state.ResumeTiming();
        if (store.history->latest_complete_day_before(pair, end).value() != end - SECONDS_PER_DAY)
            state.SkipWithError("the newest day was not found");
        state.PauseTiming();
        held.reset();
        state.ResumeTiming();
    }
}

// The reads of a chart's first load and its scroll back, in the same store, while another
// connection is 10 ms into a write and the days that an answer has just brought are queued: one
// day's bars (0), its status (1), and a page of the 60 days before (2).
void day_reads_queued(benchmark::State& state) {
    ManyDays store(28);
    const PairKey& pair = store.pairs[13];
    const EpochSeconds end = FIRST_DAY + ManyDays::DAYS * SECONDS_PER_DAY;
    const EpochSeconds day = end - SECONDS_PER_DAY;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<HeldWrite> held(std::in_place, store.scratch.store->database(), 10ms);
        for (int back = 0; back < 5; ++back)
            store.history->queue_complete_day(pair, day - back * SECONDS_PER_DAY,
                                              hourly_day(day - back * SECONDS_PER_DAY));
        state.ResumeTiming();
        bool is_right = false;
        if (state.range(0) == 0)
            is_right = store.history->load_day_if_complete(pair, day).value().size() == 24;
        else if (state.range(0) == 1)
            is_right = store.history->day_status(pair, day).value()->bar_count == 24;
        else
            is_right =
                store.history->get_bars_before_page(pair, end, 1000).value().bars.size() == 1000;
        if (!is_right)
            state.SkipWithError("the read gave the wrong answer");
        state.PauseTiming();
        held.reset();
        // The newest bars wait for the queued days, which are then written.
        std::ignore = store.history->get_recent_bars_with_current(pair, 1);
        state.ResumeTiming();
    }
}

// The reset's deletion of 8 symbols of two years of day files, 4,160 files, while another
// connection is 50 ms into a write: done directly (0), as the window did, or queued (1), as it does
// now. What is timed is the caller's wait.
void day_files_clear(benchmark::State& state) {
    ManyDays store(8);
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<HeldWrite> held(std::in_place, store.scratch.store->database(), 50ms);
        std::promise<Result<HistoryCacheCounts>> cleared;
        state.ResumeTiming();
        if (state.range(0) == 0)
            cleared.set_value(store.history->clear_history_cache());
        else
            store.history->queue_clear_history_cache(
                [&](Result<HistoryCacheCounts> counts) { cleared.set_value(std::move(counts)); });
        state.PauseTiming();
        const Result<HistoryCacheCounts> counts = cleared.get_future().get();
        if (!counts || counts->history_files != 8 * ManyDays::DAYS)
            state.SkipWithError("the days were not cleared");
        held.reset();
        store.fill();
        state.ResumeTiming();
    }
}

// The count that the reset's question shows, over the same 4,160 day files: done directly (0), as
// the window did, or queued (1), as it does now. What is timed is the caller's wait.
void day_files_count(benchmark::State& state) {
    ManyDays store(8);
    for (auto _ : state) {
        std::promise<Result<HistoryCacheCounts>> counted;
        if (state.range(0) == 0)
            counted.set_value(store.history->count_history_cache_records());
        else
            store.history->queue_count_history_cache_records(
                [&](Result<HistoryCacheCounts> counts) { counted.set_value(std::move(counts)); });
        state.PauseTiming();
        const Result<HistoryCacheCounts> counts = counted.get_future().get();
        if (!counts || counts->history_files != 8 * ManyDays::DAYS)
            state.SkipWithError("the days were not counted");
        state.ResumeTiming();
    }
}

BENCHMARK(day_files_count)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(day_lookup)->Arg(0)->Arg(1)->Arg(2)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(day_reads_queued)->DenseRange(0, 2)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(day_files_clear)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(state_write_store_busy)->Arg(0)->Arg(1)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(store_upsert)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(raw_sqlite_upsert)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(store_page)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(day_file_read)->Arg(1440)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
