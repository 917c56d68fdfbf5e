/*
 * Measures what trade lines cost a chart of 2000 bars showing its newest 200, once while it is
 * panned and once while a single line moves. Both benchmarks build their lines with the same
 * helper from the price range the chart shows, so the chart must be set to its newest bars before
 * that range is read. A frame is finished before timing starts, which keeps the first drawing of
 * the lines out of the figures.
 */
#include "chart/drawings/model/style_keys.h"
#include "shown_chart.h"

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

constexpr int PAN_SWEEP_BARS = 40;

int first_argument(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

// Twenty positions, each with an entry, a stop and a target, spread over the visible prices.
drawings::DrawingsPayload positions(int lines, double low, double high) {
    drawings::DrawingsPayload payload;
    for (int i = 0; i < lines; ++i) {
        const int position = i / 3;
        static const char* roles[] = {"entry", "sl", "tp"};
        drawings::DrawingShape shape;
        shape.id = QString("trade-%1-%2").arg(position).arg(roles[i % 3]);
        shape.kind = drawings::ShapeKind::HLine;
        shape.owner_slot = 1;
        // The half step keeps the lines off the edges: 60 lines over 1.0 to 1.6 run from 1.005 to
        // 1.595.
        shape.geometry = drawings::AtPrice{low + (high - low) * (i + 0.5) / lines};
        shape.style.set(keys::TAG, "trade_sltp")
            .set(keys::ROLE, roles[i % 3])
            .set(keys::TICKET, position + 1)
            .set(keys::UID, QString("u%1").arg(position))
            .set(keys::SIDE, "buy")
            .set(keys::TEXT, i % 3 == 0 ? QString("BUY 0.10") : QString("sl-12.50"))
            .set(keys::STROKE_COLOR, "#9ca3af")
            .set(keys::LINE_WIDTH, 1);
        payload.shapes.append(shape);
    }
    return payload;
}

void pan_with_trade_lines(benchmark::State& state) {
    ShownChart chart(2000);
    chart.show_newest(200);
    const plot::Range prices = chart.view.canvas().view_range().y;
    chart.view.set_trade_positions_state(positions(first_argument(state), prices.low, prices.high));
    chart.finish_frame();
    chart.pan_to_and_fro(state, PAN_SWEEP_BARS);
}
BENCHMARK(pan_with_trade_lines)->Arg(60)->Unit(benchmark::kMillisecond);

// The host moves one line of many; the others are left as they are.
void trade_payload_update(benchmark::State& state) {
    ShownChart chart(2000);
    chart.show_newest(200);
    const plot::Range prices = chart.view.canvas().view_range().y;
    drawings::DrawingsPayload payload = positions(first_argument(state), prices.low, prices.high);
    chart.view.set_trade_positions_state(payload);
    chart.finish_frame();
    const double step = prices.span() / 200.0;
    int frame = 0;
    for (auto _ : state) {
        // The stop of the first position, so the payload needs at least two lines. It goes up a
        // step on even frames and back down on odd ones: every payload differs from the last, yet
        // the line never drifts out of view.
        drawings::DrawingShape& moved = payload.shapes[1];
        moved.geometry = drawings::AtPrice{moved.price() + (frame++ % 2 == 0 ? step : -step)};
        chart.view.set_trade_positions_state(payload);
        chart.finish_frame();
    }
}
BENCHMARK(trade_payload_update)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane::test
