#include "app/preferences/ui/plans/reply_plan_manager_dialog.h"
#include "base/theming/ui/apply_theme.h"
#include "data/loading/loading_host.h"
#include "data/settings/reply_plan_store.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"

#include <QApplication>
#include <benchmark/benchmark.h>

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

} // namespace
} // namespace morvane
