#include "chart/alerts/alert_controller.h"
#include "data/storage/alert_repository.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"

#include <benchmark/benchmark.h>

namespace morvane {
namespace {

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
    bool up = false;
    for (auto _ : state) {
        up = !up;
        controller.maybe_check_price_alerts(symbol, up ? 2350.5 : 2349.5);
    }
}
BENCHMARK(alerts_check)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace morvane
