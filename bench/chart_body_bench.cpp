// The chart body of a panel that is already in a window under the application's sheet, as after a
// switch of workspace or a new panel: from its creation until it has been painted once. It is built
// in one turn of the event loop, which must stay well under 100 ms.
#include "app/panel/session_times_source.h"
#include "app/panel/ui/chart_panel.h"
#include "base/core/file_writer.h"
#include "base/theming/ui/apply_theme.h"
#include "chart/view/ui/native_chart_view.h"
#include "support/fake_time.h"

#include <QApplication>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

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

} // namespace
} // namespace morvane
