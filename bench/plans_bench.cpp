#include "app/preferences/ui/plans/reply_plan_manager_dialog.h"
#include "app/workspace/workspace_memory.h"
#include "base/theming/ui/apply_theme.h"
#include "data/loading/loading_host.h"
#include "data/settings/reply_plan_store.h"
#include "held_write.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <optional>

namespace morvane {
namespace {

class SilentPrompts final : public UserPrompts {
public:
    bool confirm(const QString&, const QString&) override { return false; }
    void warn(const QString&, const QString&) override {}
    void inform(const QString&, const QString&) override {}
};

// The replay plan manager opened with an eight-chart plan active, under the dark theme's sheet,
// shown and closed again.
void reply_plan_manager_open(benchmark::State& state) {
    FakeClock clock;
    TemporaryStore store(clock);
    store->symbols().seed_default_symbols().value();
    const std::int64_t display = store->plans().create_plan("Eight", "GRID4X2").value();
    ReplyPlanSetup setup{
        .name = "Practice", .zell_plan_id = display, .zell_layout_code = "GRID4X2"};
    for (const char* tf : {"M1", "M5", "M15", "M30", "H1", "H2", "H4", "D1"})
        setup.charts.push_back({"EURUSD", tf});
    const std::int64_t plan = ReplyPlanStore(store->state()).save({}, setup, clock.now()).value();
    apply_theme(*qApp, ThemeMode::Dark);
    QWidget window;
    SilentPrompts prompts;
    for (auto _ : state) {
        ReplyPlanManagerDialog dialog(ThemeMode::Dark, *store, clock, prompts, &window);
        dialog.set_current_selected_id(plan);
        dialog.show();
        dialog.hide();
    }
}
BENCHMARK(reply_plan_manager_open)->Unit(benchmark::kMillisecond);
// A chart of an eight-chart plan shows another symbol (0), or the whole plan is switched to (1),
// while another connection is 10 ms into its own write to the store, as the chart cache's and the
// day files' are in their turns. What is timed is the window's wait for the store.
void plan_memory_store_busy(benchmark::State& state) {
    FakeClock clock;
    TemporaryStore store(clock);
    store->symbols().seed_default_symbols().value();
    const std::int64_t plan = store->plans().create_plan("Eight", "GRID4X2").value();
    WorkspaceMemory memory(*store);
    const auto other = Database::open(store->db_path()).value();
    const QStringList offered{"EURUSD", "XAUUSD"};
    int change = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const WorkspaceActivationPlan workspace =
            memory.plan_workspace(store->plans().get_plans().value().front(), offered);
        const QString symbol = ++change % 2 ? "GBPUSD" : "USDJPY";
        std::optional<HeldWrite> held(std::in_place, *other, 10ms);
        state.ResumeTiming();
        if (state.range(0) == 0)
            memory.remember_chart(plan, {.slot = 3, .symbol = symbol, .timeframe = "H1"});
        else
            memory.remember_activation(workspace);
        state.PauseTiming();
        held.reset();
        state.ResumeTiming();
    }
    store->close();
}
BENCHMARK(plan_memory_store_busy)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace morvane
