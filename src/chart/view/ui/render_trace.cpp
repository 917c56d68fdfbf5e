/*
 * Writes chart state to the reload trace, once for a newly set series and twice around a scope
 * that moves the window. The scope object reads the canvas afresh on construction and on
 * destruction, so the two entries show the window before and after the work between them.
 */
#include "chart/view/ui/render_trace.h"

#include "base/core/json.h"
#include "chart/canvas/reload_trace.h"
#include "chart/canvas/ui/chart_canvas.h"

namespace morvane {
namespace {

const char* chart_type_name(ChartType type) {
    if (type == ChartType::Line)
        return "line";
    // Types other than line and hollow are reported as candlestick.
    return type == ChartType::Hollow ? "hollow" : "candlestick";
}

} // namespace

void trace_new_series(const ChartCanvas& canvas, std::size_t input_count) {
    // The parsed count is read from the series, so call this after the bars are stored.
    const CandleSpan candles = canvas.series().stored();
    trace_chart_view("native_set_candles", canvas.context(),
                     {{"input_count", input_count},
                      {"parsed_count", candles.size()},
                      {"first_time", candles.empty() ? 0 : candles.front().time},
                      {"last_time", candles.empty() ? 0 : candles.back().time},
                      {"chart_type", chart_type_name(canvas.appearance().panel.chart_type)}});
}

// Keeps a reference, so the canvas must outlive this object.
RenderTrace::RenderTrace(const ChartCanvas& canvas, View view) : _canvas(canvas), _view(view) {
    _write("native_render_start", "prev_view");
}

RenderTrace::~RenderTrace() {
    _write("native_render_done", "view");
}

void RenderTrace::_write(const char* event, const char* window_key) const {
    const auto [x, y] = _canvas.view_range();
    trace_chart_view(event, _canvas.context(),
                     {{"reset_view", _view == View::Reset},
                      {"keep_view", _view == View::Kept},
                      {"all_count", _canvas.series().stored().size()},
                      {"current_count", _canvas.candles().size()},
                      {window_key, {{x.low, x.high}, {y.low, y.high}}}});
}

} // namespace morvane
