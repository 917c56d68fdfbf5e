// A whole chart view on screen, for the benchmarks that measure its frames.
#pragma once

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/fixtures/bars.h"
#include "chart/view/ui/native_chart_view.h"
#include "support/fake_time.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace morvane::test {

inline constexpr QSize FRAME_SIZE{1600, 900};

class ShownChart {
public:
    explicit ShownChart(int held_bars) {
        QObject::connect(&view, &NativeChartView::render_complete, [this] { _painted = true; });
        // The offscreen platform warns of every size hint.
        view.layout()->setSizeConstraint(QLayout::SetNoConstraint);
        view.resize(FRAME_SIZE);
        view.show();
        view.set_context("EURUSD", "M1");
        view.set_price_precision(FIVE_DIGITS.precision, FIVE_DIGITS.min_move);
        view.set_candles(wavy_bars(0, held_bars));
        finish_frame();
    }

    void show_newest(int visible_bars) {
        view.reset_view_to_chart_end(visible_bars, 0);
        finish_frame();
    }

    void move_pointer(QPointF pos) {
        QMouseEvent event(QEvent::MouseMove, pos, pos, Qt::NoButton, {}, {});
        QApplication::sendEvent(view.canvas().plot().viewport(), &event);
    }

    // A bar for each frame of the benchmark.
    void pan_to_and_fro(benchmark::State& state, int sweep_bars) {
        ChartCanvas& canvas = view.canvas();
        const auto pan = [&](double pixels) {
            Q_EMIT canvas.plot().view_box().dragged({.phase = plot::DragPhase::Move,
                                                     .button = Qt::LeftButton,
                                                     .modifiers = {},
                                                     .press_pos = {},
                                                     .last_pos = {},
                                                     .scene_pos = {pixels, 0.0}});
        };
        const double left = canvas.view_range().x.low;
        pan(1.0);
        const double pixels_per_bar = 1.0 / (left - canvas.view_range().x.low);

        int frame = 0;
        for (auto _ : state) {
            pan(frame++ / sweep_bars % 2 == 0 ? pixels_per_bar : -pixels_per_bar);
            finish_frame();
        }
    }

    // As the pointer drags the chart: by a step of a pixel or so for each frame, to and fro, so
    // that the candles and drawings move by fractions of a pixel.
    void pan_by_pointer(benchmark::State& state, double step_px, int steps_each_way) {
        ChartCanvas& canvas = view.canvas();
        int frame = 0;
        for (auto _ : state) {
            const double step = frame++ / steps_each_way % 2 == 0 ? step_px : -step_px;
            Q_EMIT canvas.plot().view_box().dragged({.phase = plot::DragPhase::Move,
                                                     .button = Qt::LeftButton,
                                                     .modifiers = {},
                                                     .press_pos = {},
                                                     .last_pos = {},
                                                     .scene_pos = {step, 0.0}});
            finish_frame();
        }
    }

    // Also lets the time of a frame pass, so that throttles open and stale timers leave the queue.
    void begin_frame() {
        _painted = false;
        scheduler.advance(20ms);
    }

    void await_paint() {
        while (!_painted)
            QApplication::processEvents();
    }

    void finish_frame() {
        begin_frame();
        await_paint();
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    NativeChartView view{clock, scheduler};

private:
    bool _painted = false;
};

} // namespace morvane::test
