// The chart body of a panel that is already in a window under the application's sheet, as after a
// switch of workspace or a new panel: from its creation until it has been painted once. It is built
// in one turn of the event loop, which must stay well under 100 ms.
#include "app/panel/session_times_source.h"
#include "app/panel/ui/chart_panel.h"
#include "base/core/file_writer.h"
#include "base/theming/ui/apply_theme.h"
#include "chart/fixtures/bars.h"
#include "chart/view/ui/native_chart_view.h"
#include "support/fake_time.h"

#include <QApplication>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace morvane {
namespace {

constexpr QSize PANEL_SIZE{960, 540};

void chart_body(benchmark::State& state) {
    const ThemeMode theme = state.range(0) == 0 ? ThemeMode::Dark : ThemeMode::Light;
    apply_theme(*qApp, theme);
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FileWriter settings_writer;
    SessionTimesSource session_times{clock, settings_writer, {}};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins({});
    // The offscreen platform warns of every size hint.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    window.resize(PANEL_SIZE);
    window.show();

    for (auto _ : state) {
        state.PauseTiming();
        auto panel = std::make_unique<ChartPanel>(QStringList{"EURUSD", "XAUUSD"}, theme, clock,
                                                  scheduler, session_times);
        layout->addWidget(panel.get());
        QApplication::processEvents();
        state.ResumeTiming();

        panel->ensure_chart_body();
        panel->view()->repaint();

        state.PauseTiming();
        panel.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    apply_theme(*qApp, ThemeMode::Dark);
}
BENCHMARK(chart_body)->ArgName("light")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A chart going live: its panel, shown with its body, takes a series of one-minute bars and
// paints it in one turn. With `again` the series is the one it shows with ten more hours after it,
// as when the server's answer follows the stored days; without, it is another one.
void chart_goes_live(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const bool again = state.range(1) != 0;
    constexpr int TEN_HOURS = 600;
    apply_theme(*qApp, ThemeMode::Dark);
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FileWriter settings_writer;
    SessionTimesSource session_times{clock, settings_writer, {}};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins({});
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    window.resize(PANEL_SIZE);
    ChartPanel panel(QStringList{"EURUSD", "XAUUSD"}, ThemeMode::Dark, clock, scheduler,
                     session_times);
    layout->addWidget(&panel);
    window.show();
    panel.ensure_chart_body();
    panel.set_precision(test::FIVE_DIGITS.precision, test::FIVE_DIGITS.min_move);
    QApplication::processEvents();

    // Neither of the two series begins with the other.
    const std::array<Bars, 2> others{test::wavy_bars(0, count), test::wavy_bars(1, count)};
    const Bars seed = test::wavy_bars(0, count);
    const Bars longer = test::wavy_bars(0, count + TEN_HOURS);
    int turn = 0;
    for (auto _ : state) {
        if (again) {
            state.PauseTiming();
            panel.set_bars(seed);
            panel.view()->repaint();
            QApplication::processEvents();
            state.ResumeTiming();
        }
        panel.set_bars(again ? longer : others.at(turn++ % 2));
        panel.view()->repaint();

        state.PauseTiming();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(chart_goes_live)
    ->ArgNames({"bars", "again"})
    ->ArgsProduct({{1440, 4320, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A chart's first series, in a panel made after others: what sizing its price scale and its last
// price's badge to the series' texts adds to its turn, with the fonts that other charts measured
// in before.
void first_series(benchmark::State& state) {
    apply_theme(*qApp, ThemeMode::Dark);
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FileWriter settings_writer;
    SessionTimesSource session_times{clock, settings_writer, {}};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins({});
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    window.resize(PANEL_SIZE);
    window.show();
    const Bars bars = test::wavy_bars(0, 1440);

    for (auto _ : state) {
        state.PauseTiming();
        auto panel = std::make_unique<ChartPanel>(QStringList{"EURUSD", "XAUUSD"}, ThemeMode::Dark,
                                                  clock, scheduler, session_times);
        layout->addWidget(panel.get());
        panel->ensure_chart_body();
        panel->set_precision(test::FIVE_DIGITS.precision, test::FIVE_DIGITS.min_move);
        QApplication::processEvents();
        state.ResumeTiming();

        panel->set_bars(bars);

        state.PauseTiming();
        panel.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(first_series)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
