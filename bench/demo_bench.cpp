#include "data/market/candle_payload.h"
#include "data/storage/database.h"
#include "data/storage/symbol_repository.h"
#include "held_write.h"
#include "support/fake_time.h"
#include "trading/demo/book.h"
#include "trading/demo/demo_engine.h"
#include "trading/demo/live_quotes.h"
#include "trading/demo/runtime_account.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <thread>

namespace morvane {
namespace {

// One pushed bar, with 50 positions and 20 orders that are older than all of the stored bars.
void demo_push(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("bench.sqlite");
    const auto database = Database::open(path).value();
    SymbolRepository(*database).seed_default_symbols().value();

    FakeClock clock;
    DemoEngine engine(path, clock);
    const auto push = [&] {
        engine.push_live_bar(":EURUSD", "M1", {.time = clock.now(), .close = 1.1});
    };
    push();
    push();
    for (int i = 0; i < 50; ++i)
        engine.order_create("demo:1", {"EURUSD", OrderKind::Buy, 0.1, {}, 1.0, 1.2}).value();
    for (int i = 0; i < 20; ++i)
        engine.order_create("demo:1", {"EURUSD", OrderKind::BuyLimit, 0.1, 1.0 - i * 0.001})
            .value();

    const auto store_bars = [&](Sql& sql) {
        SqlStatement insert = sql.prepare("INSERT INTO candles (symbol, tf, t, o, h, l, c) "
                                          "VALUES (':EURUSD', 'M1', ?, 1.1, 1.11, 1.09, 1.1)");
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            insert.bind(clock.now()).run();
            clock.advance(1min);
        }
    };
    database->write(store_bars).value();
    push();                                   // Catches up with the stored bars once,
    engine.quote("demo:1", "EURUSD").value(); // here.

    // A push is taken in on the engine's thread, or by the next operation on an account: here a
    // quote, so that what is timed is the whole of the push.
    for (auto _ : state) {
        push();
        benchmark::DoNotOptimize(engine.quote("demo:1", "EURUSD").value());
    }
}
// A push that fills an order while another connection is 10 ms into its own write to the database,
// as the chart cache and the day files write in their turns. What is timed is the caller's wait.
void demo_push_store_busy(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("bench.sqlite");
    const auto database = Database::open(path).value();
    SymbolRepository(*database).seed_default_symbols().value();
    FakeClock clock;
    DemoEngine engine(path, clock);
    const auto push = [&](double low) {
        engine.push_live_bar(
            ":EURUSD", "M1",
            {.time = clock.now(), .open = 1.1, .high = 1.1, .low = low, .close = 1.1});
    };
    push(1.1);
    push(1.1);
    for (auto _ : state) {
        state.PauseTiming();
        // Takes in the pushes before it, and so waits for the fill of the last.
        engine.order_create("demo:1", {"EURUSD", OrderKind::BuyLimit, 0.1, 1.09}).value();
        clock.advance(1s);
        std::optional<HeldWrite> held(std::in_place, *database, 10ms);
        state.ResumeTiming();
        push(1.08);
        state.PauseTiming();
        held.reset();
        state.ResumeTiming();
    }
}

// What the window asks the engine while a worker's order waits for the database, which another
// connection holds for 10 ms more in a write of its own: a symbol's spec, as the trade marks and
// the order math read it (0), or its trade info, as the trade lines do (1). What is timed is the
// window's wait.
void demo_spec_store_busy(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("bench.sqlite");
    const auto database = Database::open(path).value();
    SymbolRepository(*database).seed_default_symbols().value();
    FakeClock clock;
    DemoEngine engine(path, clock);
    for (int i = 0; i < 2; ++i)
        engine.push_live_bar(":EURUSD", "M1", {.time = clock.now(), .close = 1.1});
    engine.order_create("demo:1", {"EURUSD", OrderKind::BuyLimit, 0.1, 1.0}).value();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<HeldWrite> held(std::in_place, *database, 15ms);
        std::thread order([&] {
            (void)engine.order_create("demo:1", {"EURUSD", OrderKind::BuyLimit, 0.1, 1.0});
        });
        // Until the order has taken the engine and waits for the database, which a busy machine
        // may take a few milliseconds to get to.
        std::this_thread::sleep_for(5ms);
        state.ResumeTiming();
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(engine.spec_for_symbol("EURUSD"));
        else
            benchmark::DoNotOptimize(engine.symbol_info("demo:1", "EURUSD").value());
        state.PauseTiming();
        order.join();
        held.reset();
        state.ResumeTiming();
    }
}

// The closed trades of the account, as Trade History asks for them, with this many positions
// closed: every third in two parts, and every other one with its stop moved twice first.
void demo_history_summary(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("bench.sqlite");
    const auto database = Database::open(path).value();
    SymbolRepository(*database).seed_default_symbols().value();
    FakeClock clock;
    DemoEngine engine(path, clock);
    const auto quote = [&](double price) {
        for (int i = 0; i < 2; ++i)
            engine.push_live_bar(":EURUSD", "M1", {.time = clock.now(), .close = price});
    };
    for (int i = 0; i < state.range(0); ++i) {
        quote(1.1);
        const Ticket ticket =
            engine.order_create("demo:1", {"EURUSD", OrderKind::Buy, 0.2}).value().position;
        if (i % 2 == 0) {
            engine.position_modify("demo:1", {.ticket = ticket, .sl = 1.09}).value();
            engine.position_modify("demo:1", {.ticket = ticket, .sl = 1.095}).value();
        }
        quote(1.1 + 0.0001 * (i % 40 - 20));
        if (i % 3 == 0)
            engine.position_close("demo:1", {.ticket = ticket, .volume = 0.1}).value();
        engine.position_close("demo:1", {.ticket = ticket}).value();
        clock.advance(10s);
    }
    const EpochSeconds end = clock.now() + 1;
    if (engine.history_summary("demo:1", 0, end).value().size() != std::size_t(state.range(0)))
        state.SkipWithError("the trades were not all closed");
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.history_summary("demo:1", 0, end).value());
}

// The account's open positions read again into memory, as at its first operation after a start or
// once another instance has changed them: this many positions with both levels, every other one
// with its stop moved twice.
void demo_reload(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("bench.sqlite");
    const auto database = Database::open(path).value();
    SymbolRepository(*database).seed_default_symbols().value();
    FakeClock clock;
    DemoEngine engine(path, clock);
    for (int i = 0; i < 2; ++i)
        engine.push_live_bar(":EURUSD", "M1", {.time = clock.now(), .close = 1.1});
    for (int i = 0; i < state.range(0); ++i) {
        const Ticket ticket =
            engine.order_create("demo:1", {"EURUSD", OrderKind::Buy, 0.1, {}, 1.0, 1.2})
                .value()
                .position;
        if (i % 2 == 0) {
            engine.position_modify("demo:1", {.ticket = ticket, .sl = 1.05}).value();
            engine.position_modify("demo:1", {.ticket = ticket, .sl = 1.06}).value();
        }
    }
    const demo::LiveQuotes quotes;
    const auto reload = [&] {
        return database
            ->read([&](Sql& sql) {
                demo::RuntimeAccount account;
                account.reconcile(demo::Book(sql, "1"), quotes);
                return account;
            })
            .value();
    };
    if (reload().positions.size() != std::size_t(state.range(0)))
        state.SkipWithError("the positions were not all open");
    for (auto _ : state)
        benchmark::DoNotOptimize(reload());
}

BENCHMARK(demo_push_store_busy)->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(demo_spec_store_busy)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(demo_push)->Arg(1000)->Arg(500'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(demo_history_summary)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(demo_reload)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace morvane
