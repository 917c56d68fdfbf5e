#include "base/platform/secret_protector.h"
#include "data/storage/candle_store.h"
#include "support/fake_time.h"
#include "trading/history/level_traces.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace morvane {
namespace {

// An applied poll that moves one stop-loss, with this many traces stored.
void level_traces_track(benchmark::State& state) {
    const QTemporaryDir folder;
    FakeClock clock;
    const SecretProtector secrets(SecretKey::generate());
    const auto store = CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value();
    LevelTraces traces(store->state(), clock, [](EpochMillis t) { return QString::number(t); });
    const MonitorAccountKey account = "trade-account:morvane:demo:1";
    std::vector<PositionRow> positions;
    for (Ticket ticket = 1; ticket <= state.range(0); ++ticket) {
        positions.push_back({.ticket = ticket, .symbol = "EURUSD", .sl = 1.05, .tp = 1.2});
        positions.back().time_msc = clock.now_ms();
    }
    traces.track(account, positions);
    std::vector<PositionRow> moving{positions.back()};
    double sl = 1.05;
    for (auto _ : state) {
        clock.advance(500ms);
        moving[0].sl = sl += 0.0001;
        traces.track(account, moving);
    }
}
BENCHMARK(level_traces_track)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
