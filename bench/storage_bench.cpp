// What the store costs over plain SQLite, whether paging slows as a table grows, and how long a day
// file takes to read.
#include "base/platform/secret_protector.h"
#include "data/storage/candle_store.h"
#include "data/storage/history_file_store.h"
#include "held_write.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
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

BENCHMARK(state_write_store_busy)->Arg(0)->Arg(1)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(store_upsert)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(raw_sqlite_upsert)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(store_page)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(day_file_read)->Arg(1440)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
