// A theme switch in the whole window with eight live charts and every dock built at 1920 x 1080,
// from the change of mode
// until the window has been laid out and painted again. The target: no turn of the event loop over
// 100 ms (`longest_turn_ms`), in either direction.
#include "app/shell/ui/docks/edge_docks.h"
#include "base/theming/ui/apply_theme.h"
#include "live_window.h"
#include "standin/standin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

namespace morvane {
namespace {

const QStringList CHARTS{"XAUUSD M1", "EURUSD M5", "GBPUSD M15", "USDJPY H1",
                         "AUDUSD H4", "DJIUSD D1", "BTCUSD M1",  "ETHUSD M30"};

struct EightCharts {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    standin::StandIn server{{}, &clock};
    std::optional<Workstation> workstation;

    // Whether all eight charts went live.
    bool open() {
        if (!server.start())
            return false;
        const auto plan = store->plans().create_plan("Eight", "GRID4X2").value();
        for (int slot = 0; const QString& chart : CHARTS)
            std::ignore = store->plans().set_plan_chart(plan, slot++, chart.section(' ', 0, 0),
                                                        chart.section(' ', 1));
        if (!test::show_window(workstation, clock, scheduler, store, server.base_url(),
                               server.token()))
            return false;
        MainWindow& window = workstation->window();
        // Each strip shows its first dock; the others are built and hidden behind their tabs.
        for (const EdgeDock dock : {EdgeDock::TradeHistory, EdgeDock::Pendings,
                                    EdgeDock::LiveTrades, EdgeDock::Symbols, EdgeDock::Accounts})
            window.docks().show_dock(dock);
        const OpenPanels& panels = workstation->services().panels;
        return test::run_until(
            scheduler, [&] { return test::charts_live(panels, static_cast<int>(CHARTS.size())); });
    }
};

// Each iteration switches once, to light and to dark in turn, and lasts until the window has
// been painted in the new mode; the first two switches are not timed. The window answers input
// between turns of its event loop, so what must stay under the target is the longest turn.
void theme_switch(benchmark::State& state) {
    EightCharts charts;
    if (!charts.open()) {
        state.SkipWithError("the eight charts did not go live");
        return;
    }
    CurrentTheme& theme = charts.workstation->services().theme;
    double longest_turn = 0;
    double longest_first_turn = 0;
    const auto flip = [&] {
        QElapsedTimer turn;
        turn.start();
        const auto turn_ends = [&] {
            longest_turn = std::max(longest_turn, turn.nsecsElapsed() / 1e6);
            turn.restart();
        };
        theme.set_mode(theme.mode() == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark);
        longest_first_turn = std::max(longest_first_turn, turn.nsecsElapsed() / 1e6);
        turn_ends();
        // Then the turns that restyle, lay out and paint.
        do {
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            turn_ends();
        } while (theme_switch_in_progress());
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        turn_ends();
    };
    flip();
    flip();
    longest_turn = 0;
    longest_first_turn = 0;
    for (auto _ : state)
        flip();
    state.counters["longest_turn_ms"] = longest_turn;
    // The turn that changes the mode, where all who follow the theme restyle themselves.
    state.counters["first_turn_ms"] = longest_first_turn;
    state.counters["widgets"] = static_cast<double>(QApplication::allWidgets().size());
}
BENCHMARK(theme_switch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
} // namespace morvane
