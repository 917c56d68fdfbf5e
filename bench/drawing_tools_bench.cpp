// What drawings add to a chart's frames.

#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/default_style.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "shown_chart.h"

#include <deque>
#include <random>

namespace morvane::test {
namespace {

using namespace drawings;

// Ten times VISIBLE_BARS: with the newest 200 on show, 1800 held bars lie outside the view, well
// more than the longest sweep of 300.
constexpr int HELD_BARS = 2000;
constexpr int VISIBLE_BARS = 200;
constexpr int SYNCED_DRAWINGS = 200;
constexpr int STROKE_POINTS = 60;
constexpr int PATH_POINTS = 5;
// Short enough for the drawings to stay in sight.
constexpr int NEAR_SWEEP_BARS = 10;
// Longer than the 200 bars in sight, yet too short to reach drawings that lie about seven windows,
// or 1400 bars, to the side.
constexpr int FAR_SWEEP_BARS = 300;

// `box` is in plot units.
Geometry geometry_in(const QRectF& box, ShapeKind kind, const ChartFrame& frame) {
    // The forms with a single place use this corner alone, so the size of `box` has no effect on
    // them.
    const Anchor corner = frame.anchor_at(box.topLeft());
    switch (kind_spec(kind).form) {
    case GeometryForm::AtPrice:
        return AtPrice{corner.price};
    case GeometryForm::AtTime:
        return AtTime{corner.time};
    case GeometryForm::Anchor:
        return corner;
    case GeometryForm::PointList: {
        const int count = kind == ShapeKind::Path ? PATH_POINTS : STROKE_POINTS;
        PointList wave;
        for (int index = 0; index < count; ++index) {
            // Runs from 0 to 1 with both ends included: five points give 0, 0.25, 0.5, 0.75 and 1.
            // The 1.0 keeps the division from being one of integers, and `count` has to be above
            // 1.
            const double along = index / (count - 1.0);
            // A sine of 8 radians, about one and a quarter waves, around the middle of the box.
            // Half the height is its amplitude, so the stroke stays inside the box.
            wave.points.append(frame.stroke_point_at(
                {box.left() + along * box.width(),
                 box.center().y() + std::sin(along * 8.0) * box.height() / 2.0}));
        }
        return wave;
    }
    default:
        return TwoPoints{corner, frame.anchor_at(box.bottomRight())};
    }
}

// Every kind in turn, each about 230 by 100 pixels and every third with a label, scattered over
// the window as it would be after a shift by so many windows.
DrawingsPayload mixed_drawings(const ChartCanvas& canvas, std::int64_t count, QPointF shift = {}) {
    // The frame is read once, so the canvas must already show its final range: anchors are worked
    // out from these pixels and would land elsewhere after a later change of view.
    const ChartFrame frame = frame_of(canvas);
    const QRectF window = frame.pixels.visible_rect();
    // The fixed seed gives the same layout in every run, which keeps the results comparable.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> share(0.05, 0.8);

    DrawingsPayload payload;
    for (std::int64_t index = 0; index < count; ++index) {
        const ShapeKind kind =
            DRAWING_KINDS[static_cast<std::size_t>(index) % DRAWING_KINDS.size()];
        // Without a shift the box stays in the window: its left edge is below 0.8 of the width and
        // its right edge below 0.95, its bottom below 0.92 of the height. The braces evaluate from
        // left to right, so x takes its random number before y.
        const QRectF box{window.left() + (shift.x() + share(random)) * window.width(),
                         window.top() + (shift.y() + share(random)) * window.height(),
                         window.width() * 0.15, window.height() * 0.12};
        ShapeStyle style = default_shape_style(kind, canvas.theme());
        if (index % 3 == 0)
            style.set(keys::TEXT, "Weekly level");
        payload.shapes.append(make_shape(kind, geometry_in(box, kind, frame), style, {}));
    }
    return payload;
}

void pan_with_drawings(benchmark::State& state) {
    ShownChart chart(HELD_BARS);
    chart.show_newest(VISIBLE_BARS);
    chart.view.set_drawings_state(mixed_drawings(chart.view.canvas(), state.range(0)));
    chart.pan_to_and_fro(state, NEAR_SWEEP_BARS);
}
BENCHMARK(pan_with_drawings)->Arg(200)->Unit(benchmark::kMillisecond);

void pan_with_hidden_drawings(benchmark::State& state) {
    // Both directions are needed. A drawing at a price has no time of its own and leaves the view
    // only through the vertical shift, and one at a time only through the horizontal one.
    constexpr QPointF FAR_AWAY{-8.0, 20.0};
    ShownChart chart(HELD_BARS);
    chart.show_newest(VISIBLE_BARS);
    chart.view.set_drawings_state(mixed_drawings(chart.view.canvas(), state.range(0), FAR_AWAY));
    chart.pan_to_and_fro(state, FAR_SWEEP_BARS);
}
BENCHMARK(pan_with_hidden_drawings)->Arg(2000)->Unit(benchmark::kMillisecond);

// Each edit moves the next drawing up or down a little, and ends when every chart has painted it.
void edit_synced(benchmark::State& state) {
    // A deque leaves its elements where they are as it grows at the end, so each chart is built in
    // place and never moved.
    std::deque<ShownChart> charts;
    for (int index = 0; index < state.range(0); ++index)
        charts.emplace_back(HELD_BARS).show_newest(VISIBLE_BARS);

    NativeChartView& edited = charts.front().view;
    // The edited chart is in the loop too, so it gets its own list back just as the others do.
    const auto broadcast = [&](const QString&, const QString&, const DrawingsPayload& payload) {
        for (ShownChart& chart : charts)
            chart.view.set_drawings_state(payload);
    };
    QObject::connect(&edited, &NativeChartView::drawings_changed, broadcast);
    broadcast({}, {}, mixed_drawings(edited.canvas(), SYNCED_DRAWINGS));
    charts.back().finish_frame();

    const double step = edited.canvas().view_range().y.span() / 100.0;
    int edit = 0;
    for (auto _ : state) {
        // The first 200 edits move each drawing up once and the next 200 move each back down, so
        // the drawings do not drift out of sight however long the run is.
        const int direction = edit / SYNCED_DRAWINGS % 2 == 0 ? 1 : -1;
        DrawingShape shape = edited.export_drawings_state().shapes[edit++ % SYNCED_DRAWINGS];
        shape.geometry =
            shifted(shape.geometry, {direction * SECONDS_PER_MINUTE, direction * step});
        edited.drawings_layer().document.update_shape(shape, EditOp::Update);
        // Every chart begins its frame before the first one is awaited, so the frames can overlap
        // and the edit lasts until the slowest chart has painted.
        for (ShownChart& chart : charts)
            chart.begin_frame();
        for (ShownChart& chart : charts)
            chart.await_paint();
    }
}
BENCHMARK(edit_synced)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane::test
