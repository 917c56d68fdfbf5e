// The GUI thread's share of saving one edit: the report, the exchange with a second panel of the
// symbol, and handing the list to the writer.
#include "app/workspace/drawings/drawing_panels.h"
#include "app/workspace/drawings/drawings_persistence.h"
#include "base/core/json.h"
#include "base/platform/secret_protector.h"
#include "chart/drawings/edit/drawings_document.h"
#include "data/storage/candle_store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <array>

namespace morvane {
namespace {

using namespace drawings;

// Both panels show one symbol in different timeframes, so a report from slot 0 has another chart
// to reach. Each slot installs what it is given into a document of its own, and a slot other than
// 0 or 1 throws from `at`.
struct TwoPanels final : DrawingPanels {
    PanelStates panel_states() const override { return {{"EURUSD", "M5"}, {"EURUSD", "H1"}}; }
    bool set_drawings_state(int slot, const DrawingsPayload& payload) override {
        charts.at(slot).install(payload);
        return true;
    }

    std::array<DrawingsDocument, 2> charts;
};

DrawingShape trend_line(int index) {
    const Json style{{"strokeColor", "#d4af37"}, {"lineWidth", 1}, {"opacity", 1.0},
                     {"text", "support"},        {"fontSize", 12}, {"textAlign", "right"}};
    const EpochSeconds time = 1'700'000'000 + index * SECONDS_PER_HOUR;
    return make_shape(ShapeKind::Trend, TwoPoints{{time, 1.1}, {time + SECONDS_PER_HOUR, 1.2}},
                      ShapeStyle(style), {});
}

void drawings_save(benchmark::State& state) {
    QTemporaryDir folder;
    SystemClock clock;
    SecretProtector secrets;
    EventLoopScheduler scheduler;
    TwoPanels panels;
    const auto store = CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value();
    // Declared after the store, the panels and the scheduler it is given, so it is destroyed
    // before them.
    DrawingsPersistence persistence(store, panels, scheduler);

    DrawingsPayload payload;
    for (int index = 0; index < state.range(0); ++index)
        payload.shapes.append(trend_line(index));
    // The first report of the whole list stays outside the timing, so the loop measures edits to a
    // list that was already reported.
    persistence.on_panel_drawings(0, "EURUSD", "M5", payload);

    for (auto _ : state) {
        // Only the first line moves, by 0.0001 in price, but the report carries the full list, so
        // the cost depends on the number of drawings.
        Geometry& geometry = payload.shapes.first().geometry;
        geometry = shifted(geometry, {.price = 0.0001});
        persistence.on_panel_drawings(0, "EURUSD", "M5", payload);
        persistence.owned().flush();

        state.PauseTiming();
        // Waiting for the write is not the GUI thread's share and is left untimed. It also
        // finishes each save before the next edit, so no work piles up between iterations.
        if (!persistence.owned().flush_and_wait())
            state.SkipWithError("the drawings were not saved");
        state.ResumeTiming();
    }
}
BENCHMARK(drawings_save)->Arg(200)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
