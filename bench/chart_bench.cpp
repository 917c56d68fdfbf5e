// What one frame of a whole chart view costs, beside the least that painting the same bars could
// cost. Where there are two arguments, they are the bars visible and the bars held.

#include "shown_chart.h"

#include <QPainter>
#include <benchmark/benchmark.h>

#include <array>

namespace morvane::test {
namespace {

constexpr int TAIL_BARS = 11;
// A pan turns round after this many bars, which keeps it among the bars and still meets the
// autofit.
constexpr int PAN_SWEEP_BARS = 300;

int first_argument(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void bare_painter(benchmark::State& state) {
    const CandleSeries series = series_of(wavy_bars(0, static_cast<int>(state.range(1))));
    const CandleSpan visible = series.shown().last(static_cast<std::size_t>(state.range(0)));
    const Range prices = price_extent(visible);
    const plot::Mapping mapping{{0, static_cast<double>(visible.size())},
                                prices.widened(prices.span() / 8),
                                {{}, FRAME_SIZE}};
    const int body_width = std::max(1, static_cast<int>(mapping.pixels_per_x() * 0.7));
    QImage image(FRAME_SIZE, QImage::Format_RGB32);

    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::black);
        const auto fill = [&](int left, int width, Range between, const QColor& color) {
            const int top = static_cast<int>(mapping.scene_y(between.high));
            painter.fillRect(left, top, width,
                             static_cast<int>(mapping.scene_y(between.low)) - top + 1, color);
        };
        double x = 0.0;
        for (const Candle& candle : visible) {
            const int column = static_cast<int>(mapping.scene_x(x++));
            const QColor color = candle.close >= candle.open ? Qt::green : Qt::red;
            fill(column, 1, {candle.low, candle.high}, color);
            fill(column - body_width / 2, body_width, Range::between(candle.open, candle.close),
                 color);
        }
    }
}
BENCHMARK(bare_painter)->Args({200, 2000})->Args({1500, 2000})->Unit(benchmark::kMillisecond);

void pan_frame(benchmark::State& state) {
    ShownChart chart(static_cast<int>(state.range(1)));
    chart.show_newest(first_argument(state));
    chart.pan_to_and_fro(state, PAN_SWEEP_BARS);
}
BENCHMARK(pan_frame)
    ->Args({200, 2000})
    ->Args({1500, 2000})
    ->Args({1500, 100000})
    ->Unit(benchmark::kMillisecond);

void live_tail(benchmark::State& state) {
    ShownChart chart(first_argument(state));
    Bars tail = wavy_bars(first_argument(state) - TAIL_BARS, TAIL_BARS);
    CandlePayload& forming = tail.back();
    for (auto _ : state) {
        forming.close = forming.close == forming.high ? forming.low : forming.high;
        chart.view.update_candles_live_tail(tail);
        chart.finish_frame();
    }
}
BENCHMARK(live_tail)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);

void crosshair_move(benchmark::State& state) {
    ShownChart chart(2000);
    chart.show_newest(1500);
    chart.view.canvas().set_tool_mode(ToolMode::Cursor);
    int step = 0;
    for (auto _ : state) {
        const int along = step++ % 100;
        chart.move_pointer(QPointF(300 + 7 * along, 200 + 5 * along));
        chart.finish_frame();
    }
}
BENCHMARK(crosshair_move)->Unit(benchmark::kMillisecond);

// Each series is a new one: neither of the two begins with the other, so each is judged whole.
void set_candles(benchmark::State& state) {
    ShownChart chart(0);
    const std::array<Bars, 2> series{wavy_bars(0, first_argument(state)),
                                     wavy_bars(1, first_argument(state))};
    int turn = 0;
    for (auto _ : state) {
        chart.view.set_candles(series.at(turn++ % 2));
        chart.finish_frame();
    }
}
BENCHMARK(set_candles)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What a chart does to bars before it holds them: parsing, ordering, snapping to the price grid
// and judging each bar against the median of those before it.
void parse_bars(benchmark::State& state) {
    const Bars bars = wavy_bars(0, first_argument(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_candles(bars, M1_RULES));
}
BENCHMARK(parse_bars)->Arg(5000)->Unit(benchmark::kMillisecond);

// The four prices of each bar snapped to a five-digit grid, as the sanitiser does.
void quantize_prices(benchmark::State& state) {
    const Bars bars = wavy_bars(0, first_argument(state));
    for (auto _ : state) {
        double sum = 0.0;
        for (const CandlePayload& bar : bars) {
            for (const double price : {bar.open, bar.high, bar.low, bar.close})
                sum += M1_RULES.format.quantize(price);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(quantize_prices)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace morvane::test
