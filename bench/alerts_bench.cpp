#include "chart/alerts/alert_controller.h"
#include "data/storage/alert_repository.h"
#include "data/storage/database.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace morvane {
namespace {

// Hands over the answers of the alert store's thread.
void settle(AlertController& controller) {
    while (!controller.store().is_idle()) {
        controller.store().wait();
        QCoreApplication::processEvents();
    }
}

// One live price against many alerts of its symbol, on both sides of it and none crossed.
void alerts_check(benchmark::State& state) {
    const QString symbol = "XAUUSD";
    const FakeClock clock;
    const TemporaryStore store(clock);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const double distance = 10.0 + static_cast<double>(i);
        const double level = 2350.0 + (i % 2 == 0 ? distance : -distance);
        store->alerts().create_price_alert({.symbol = symbol, .price = level}).value();
    }

    AlertController controller(store->alerts(), clock);
    controller.refresh_price_alerts_for_symbol(symbol);
    settle(controller);
    bool up = false;
    for (auto _ : state) {
        up = !up;
        controller.maybe_check_price_alerts(symbol, up ? 2350.5 : 2349.5);
    }
}
BENCHMARK(alerts_check)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The end of an alert's drag while another thread holds the store's lock for 20 ms at a time, as a
// long write does, and has just taken it. 0: the window stores the move itself, as it used to; 1:
// through the controller.
void alert_move_busy_store(benchmark::State& state) {
    const QString symbol = "XAUUSD";
    const FakeClock clock;
    const TemporaryStore store(clock);
    const std::int64_t id =
        store->alerts().create_price_alert({.symbol = symbol, .price = 2350}).value();
    AlertController controller(store->alerts(), clock);
    controller.refresh_price_alerts_for_symbol(symbol);
    settle(controller);

    std::atomic<bool> writing = true;
    std::atomic<bool> holding = false;
    std::jthread writer([&] {
        while (writing) {
            (void)store->database().write([&](Sql&) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                holding = false;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    double price = 2350;
    auto longest = std::chrono::steady_clock::duration::zero();
    for (auto _ : state) {
        // Each move comes while a write is under way.
        state.PauseTiming();
        while (!holding)
            std::this_thread::yield();
        state.ResumeTiming();
        price += 0.5;
        const auto start = std::chrono::steady_clock::now();
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(store->alerts().update_price_alert(id, {.price = price}));
        else
            controller.update_price_alert(symbol, id, {.price = price});
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
    state.counters["longest_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    writing = false;
    writer.join();
    settle(controller);
    if (store->alerts().get_price_alert(id).value()->price != price)
        state.SkipWithError("the last move was not stored");
}
BENCHMARK(alert_move_busy_store)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
