// What one step of a replay of eight charts costs: four of minutes, four of hours whose bar in
// progress is built from the minutes. The argument after the charts is the bars each one holds.

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/fixtures/bars.h"
#include "chart/replay/replay_clock.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "support/fake_time.h"

#include <QApplication>
#include <QLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace morvane::test {
namespace {

constexpr QSize VIEW_SIZE{800, 450};

// As many hours as minutes, the newest covering the minutes' last hour.
Bars hours_ending_with(const Bars& minutes, int count) {
    const EpochSeconds last_hour = minutes.back().time - minutes.back().time % 3600;
    Bars hours = wavy_bars(0, count);
    for (int i = 0; i < count; ++i)
        hours[static_cast<std::size_t>(i)].time = last_hour - EpochSeconds{3600} * (count - 1 - i);
    return hours;
}

struct ReplayedChart {
    ReplayedChart(FakeClock& clock, FakeScheduler& scheduler, const QString& timeframe)
        : view(clock, scheduler) {
        QObject::connect(&view, &NativeChartView::render_complete, [this] { painted = true; });
        view.layout()->setSizeConstraint(QLayout::SetNoConstraint);
        view.resize(VIEW_SIZE);
        view.show();
        view.set_context("EURUSD", timeframe);
        view.set_price_precision(FIVE_DIGITS.precision, FIVE_DIGITS.min_move);
    }

    NativeChartView view;
    bool painted = false;
};

void replay_tick(benchmark::State& state) {
    const int charts = static_cast<int>(state.range(0));
    const int held = static_cast<int>(state.range(1));
    FakeClock clock;
    FakeScheduler scheduler{clock};

    const Bars minutes = wavy_bars(0, held);
    const Bars hours = hours_ending_with(minutes, held);
    const IntrabarSeries intrabar = IntrabarSeries::from_rows(minutes);
    std::vector<std::unique_ptr<ReplayedChart>> shown;
    const EpochSeconds start = minutes[static_cast<std::size_t>(held / 2)].time;
    for (int i = 0; i < charts; ++i) {
        const bool of_hours = i % 2 == 1;
        auto& chart = shown.emplace_back(
            std::make_unique<ReplayedChart>(clock, scheduler, of_hours ? "H1" : "M1"));
        chart->view.set_candles(of_hours ? hours : minutes);
        chart->view.replay_layer().enter_chart_replay_dataset(of_hours ? hours : minutes, start,
                                                              i == 0, false, false);
    }
    scheduler.advance(100ms);
    QApplication::processEvents();

    std::size_t cursor = static_cast<std::size_t>(held / 2);
    for (auto _ : state) {
        if (++cursor >= minutes.size())
            cursor = static_cast<std::size_t>(held / 2);
        const EpochSeconds time = minutes[cursor].time;
        scheduler.advance(ChartReplayLayer::IDLE_FRAME_INTERVAL);
        for (auto& chart : shown) {
            chart->painted = false;
            ChartReplayLayer& layer = chart->view.replay_layer();
            std::optional<CandlePayload> partial;
            if (chart->view.canvas().context().timeframe == "H1")
                if (auto target = layer.replay_candle_payload_for_time(time))
                    partial = intrabar.partial_candle(*target, time, 3600);
            layer.sync_chart_replay_to_time(time, partial);
        }
        // A chart whose frame changed no pixel paints nothing.
        for (int turn = 0;
             turn < 50 && std::ranges::any_of(shown, [](auto& c) { return !c->painted; }); ++turn)
            QApplication::processEvents();
    }
}
BENCHMARK(replay_tick)->Args({8, 2000})->Args({8, 100000})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane::test
