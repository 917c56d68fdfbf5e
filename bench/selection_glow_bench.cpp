// What the glow of a selected drawing adds to a chart's frames.

#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/default_style.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/drawings/ui/items/selection_glow_item.h"
#include "chart/plot/ui/cut_stroke.h"
#include "chart/plot/ui/plot_widget.h"
#include "shown_chart.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTransform>
#include <cmath>

namespace morvane::test {
namespace {

using namespace drawings;

constexpr int HELD_BARS = 2000;
constexpr int VISIBLE_BARS = 200;
constexpr int SWEEP_BARS = 10;

// A line drawn by hand to and fro over a quarter of the window as it climbs, its strokes
// crossing one another, as when an area is hatched.
DrawingShape scribble(const ChartCanvas& canvas, int points) {
    const ChartFrame frame = frame_of(canvas);
    const QRectF window = frame.pixels.visible_rect();
    PointList line;
    for (int index = 0; index < points; ++index) {
        const double along = index / (points - 1.0);
        line.points.append(frame.stroke_point_at(
            {window.left() + (0.5 + 0.25 * std::sin(index * 0.1)) * window.width(),
             window.top() + (0.2 + 0.6 * along) * window.height()}));
    }
    return make_shape(ShapeKind::Pen, line, default_shape_style(ShapeKind::Pen, canvas.theme()),
                      {});
}

// Beside the same scribble unselected, which shows what the figure itself costs.
void pan_with_selected_scribble(benchmark::State& state) {
    ShownChart chart(HELD_BARS);
    chart.show_newest(VISIBLE_BARS);
    const DrawingShape shape = scribble(chart.view.canvas(), static_cast<int>(state.range(0)));
    chart.view.set_drawings_state({.shapes = {shape}});
    if (state.range(1) != 0)
        chart.view.drawings_layer().document.select(shape.id);
    chart.finish_frame();
    chart.pan_to_and_fro(state, SWEEP_BARS);
}
BENCHMARK(pan_with_selected_scribble)
    ->ArgNames({"points", "selected"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

// Other kinds with much to draw: a path of 200 or 2,000 corners, each with a handle while it is
// selected, and a text of forty lines of a hundred characters, beside the same unselected.
void pan_with_selected_drawing(benchmark::State& state) {
    ShownChart chart(HELD_BARS);
    chart.show_newest(VISIBLE_BARS);
    const ChartCanvas& canvas = chart.view.canvas();
    DrawingShape shape;
    if (state.range(0) == 0) {
        const DrawingShape pen = scribble(canvas, static_cast<int>(state.range(2)));
        shape = make_shape(ShapeKind::Path, pen.geometry,
                           default_shape_style(ShapeKind::Path, canvas.theme()), {});
    } else {
        const ChartFrame frame = frame_of(canvas);
        const QRectF window = frame.pixels.visible_rect();
        shape = make_shape(ShapeKind::Text,
                           frame.anchor_at(window.topLeft() +
                                           QPointF(window.width() * 0.1, window.height() * 0.1)),
                           default_shape_style(ShapeKind::Text, canvas.theme()), {});
        QStringList lines;
        for (int line = 0; line < 40; ++line)
            lines.append(
                QString("Support held at the open, line %1: ").arg(line).leftJustified(100, 'x'));
        shape.text = lines.join('\n');
    }
    chart.view.set_drawings_state({.shapes = {shape}});
    if (state.range(1) != 0)
        chart.view.drawings_layer().document.select(shape.id);
    chart.finish_frame();
    chart.pan_to_and_fro(state, SWEEP_BARS);
}
BENCHMARK(pan_with_selected_drawing)
    ->ArgNames({"text", "selected", "corners"})
    ->Args({0, 0, 200})
    ->Args({0, 1, 200})
    ->Args({0, 0, 2000})
    ->Args({0, 1, 2000})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Unit(benchmark::kMillisecond);

// Panned by the pointer rather than by bars: a hand-drawn line of 2,000 points or a path of 2,000
// corners, selected or not, moved by fractions of a pixel at each frame.
void pan_by_pointer_with_selected(benchmark::State& state) {
    ShownChart chart(HELD_BARS);
    chart.show_newest(VISIBLE_BARS);
    const ChartCanvas& canvas = chart.view.canvas();
    DrawingShape shape = scribble(canvas, 2000);
    if (state.range(0) != 0)
        shape = make_shape(ShapeKind::Path, shape.geometry,
                           default_shape_style(ShapeKind::Path, canvas.theme()), {});
    chart.view.set_drawings_state({.shapes = {shape}});
    if (state.range(1) != 0)
        chart.view.drawings_layer().document.select(shape.id);
    chart.finish_frame();
    chart.pan_by_pointer(state, 1.3, 40);
}
BENCHMARK(pan_by_pointer_with_selected)
    ->ArgNames({"path", "selected"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// The glow alone, on a plot of the chart's size: a hand-drawn line crossing itself a thousand times
// within the plot, and lines that reach a million pixels past it to either side.
QPainterPath glow_outline(const QRectF& area, bool far) {
    const QPointF mid = area.center();
    QPainterPath outline(far ? QPointF(-1e6, mid.y() - 200) : mid);
    for (int index = 0; index < 2000; ++index) {
        outline.lineTo(
            far ? QPointF(index % 2 != 0 ? 1e6 : -1e6, mid.y() + (index - 1000) * 0.2)
                : mid + QPointF(std::sin(index * 0.1) * area.width() / 4, (index - 1000) * 0.2));
    }
    return outline;
}

// Painted again and again in the same place, as when the crosshair or a tick repaints the plot.
void paint_glow(benchmark::State& state) {
    plot::PlotWidget plot;
    plot.resize(FRAME_SIZE);
    plot.show();
    auto* glow = new SelectionGlowItem(plot);
    glow->set_look(QColor(40, 120, 255), 2.0);
    glow->set_outline(glow_outline(plot.mapping().area, state.range(0) != 0));
    QImage image(plot.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        glow->paint(&painter, nullptr, nullptr);
    }
}
BENCHMARK(paint_glow)->ArgName("far")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each frame moved as a pan moves it, by a bar of 7.61 pixels to and fro, or zoomed, which changes
// its shape.
void paint_glow_changing(benchmark::State& state) {
    plot::PlotWidget plot;
    plot.resize(FRAME_SIZE);
    plot.show();
    auto* glow = new SelectionGlowItem(plot);
    glow->set_look(QColor(40, 120, 255), 2.0);
    const QPainterPath outline = glow_outline(plot.mapping().area, state.range(0) != 0);
    const bool pan = state.range(1) == 0;
    const QPointF first = outline.elementAt(0);
    constexpr double BAR_PX = 7.61;
    QImage image(plot.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        const int step = frame % (2 * SWEEP_BARS) < SWEEP_BARS ? frame % SWEEP_BARS
                                                               : SWEEP_BARS - frame % SWEEP_BARS;
        const double zoom = 1.0 + 0.01 * (frame % 2);
        ++frame;
        glow->set_outline(pan ? outline.translated(step * BAR_PX, 0.0)
                              : (QTransform::fromTranslate(-first.x(), -first.y()) *
                                 QTransform::fromScale(zoom, 1.0) *
                                 QTransform::fromTranslate(first.x(), first.y()))
                                    .map(outline));
        image.fill(Qt::white);
        QPainter painter(&image);
        glow->paint(&painter, nullptr, nullptr);
    }
}
BENCHMARK(paint_glow_changing)
    ->ArgNames({"far", "zoomed"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// A line drawn by hand and then zoomed far in, so that it reaches past what the plot can show and
// is cut to it: `zoom` times the size, in 2,000 points or in the few of a quick drag, of the line
// in `glow_outline`, about the plot's centre. Each frame the line moves by 1.3 pixels, to and fro,
// as in a pan by the pointer, and the glow and the line itself (9 pixels wide, the widest that can
// be chosen, selected) are drawn anew.
QPolygonF zoomed_line(const QRectF& area, double zoom, int points) {
    const QPointF mid = area.center();
    QPolygonF line;
    for (int point = 0; point < points; ++point) {
        const double index = point * 2000.0 / points;
        line.append(mid +
                    zoom * QPointF(std::sin(index * 0.1) * area.width() / 4, (index - 1000) * 0.2));
    }
    return line;
}

void paint_zoomed_line(benchmark::State& state) {
    plot::PlotWidget plot;
    plot.resize(FRAME_SIZE);
    plot.show();
    auto* glow = new SelectionGlowItem(plot);
    constexpr double WIDTH = 9.0;
    glow->set_look(QColor(40, 120, 255), WIDTH);
    const QRectF area = plot.mapping().area;
    const QPolygonF line =
        zoomed_line(area, static_cast<double>(state.range(0)), static_cast<int>(state.range(2)));
    const QPen pen(Qt::black, WIDTH, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const bool with_glow = state.range(1) != 0;
    plot::KeptStroke stroke;
    QImage image(plot.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        const double step = frame++ / SWEEP_BARS % 2 == 0 ? 1.3 : -1.3;
        const QPolygonF moved = line.translated((frame % SWEEP_BARS) * step, 0.0);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (with_glow) {
            QPainterPath outline;
            outline.addPolygon(moved);
            glow->set_outline(outline);
            glow->paint(&painter, nullptr, nullptr);
        }
        stroke.stroke(painter, pen, moved, area);
    }
}
BENCHMARK(paint_zoomed_line)
    ->ArgNames({"zoom", "glow", "points"})
    ->Args({1, 1, 2000})
    ->Args({8, 0, 2000})
    ->Args({8, 1, 2000})
    ->Args({64, 1, 2000})
    ->Args({1000, 1, 2000})
    ->Args({1000, 1, 5})
    ->Unit(benchmark::kMillisecond);

// A path of corners clicked at random over the plot, as a tool left on collects them, zoomed about
// the plot's centre so that its lines cross it in every direction, drawn as a path is drawn: its
// cosmetic pen 3 pixels wide, and its glow, moved by 1.3 pixels each frame.
void paint_zoomed_path(benchmark::State& state) {
    plot::PlotWidget plot;
    plot.resize(FRAME_SIZE);
    plot.show();
    auto* glow = new SelectionGlowItem(plot);
    constexpr double WIDTH = 3.0;
    glow->set_look(QColor(40, 120, 255), WIDTH);
    const QRectF area = plot.mapping().area;
    const double zoom = static_cast<double>(state.range(1));
    QPolygonF path;
    // A fixed sequence, the same in every run.
    unsigned seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245U + 12345U;
        return ((seed >> 8) & 0xffffU) / 65535.0;
    };
    for (int corner = 0; corner < state.range(0); ++corner)
        path.append(area.center() +
                    zoom * QPointF((next() - 0.5) * area.width(), (next() - 0.5) * area.height()));
    QPen pen(Qt::black, WIDTH);
    pen.setCosmetic(true);
    plot::KeptStroke stroke;
    QImage image(plot.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        const double step = frame++ / SWEEP_BARS % 2 == 0 ? 1.3 : -1.3;
        const QPolygonF moved = path.translated((frame % SWEEP_BARS) * step, 0.0);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        outline.addPolygon(moved);
        glow->set_outline(outline);
        glow->paint(&painter, nullptr, nullptr);
        stroke.stroke(painter, pen, moved, area);
    }
}
BENCHMARK(paint_zoomed_path)
    ->ArgNames({"corners", "zoom"})
    ->Args({100, 1})
    ->Args({100, 8})
    ->Args({400, 8})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane::test
