#include "chart/view/ui/view_state_keeper.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/series/view_state_policy.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr Millis SHORTEST_REPORT_DELAY = 50ms;

} // namespace

ViewStateKeeper::ViewStateKeeper(ChartCanvas& canvas, Scheduler& scheduler)
    : _canvas(canvas), _report_timer(scheduler) {
    connect(&canvas, &ChartCanvas::context_set, this, [this](bool changed) {
        if (changed)
            _pending.clear();
    });
}

QString ViewStateKeeper::state_json() const {
    // Bars of the previous pair would pass its window off as the new pair's.
    if (!_canvas.time_index_ready())
        return EMPTY_NATIVE_VIEW_STATE_JSON;
    return current_view_state_json(_canvas.series(), _canvas.view_range())
        .value_or(EMPTY_NATIVE_VIEW_STATE_JSON);
}

void ViewStateKeeper::set_report_delay(Millis delay) {
    _report_delay = std::max(SHORTEST_REPORT_DELAY, delay);
}

void ViewStateKeeper::queue_report() {
    _report_timer.start(_report_delay, [this] { _report(); });
}

std::optional<ViewRange> ViewStateKeeper::pending_range() const {
    if (_pending.isEmpty() || !_canvas.time_index_ready())
        return std::nullopt;
    return saved_view_range(_pending, _canvas.time_index());
}

std::optional<ViewRange> ViewStateKeeper::take_pending_range() {
    const auto range = pending_range();
    if (_canvas.time_index_ready())
        _pending.clear();
    return range;
}

void ViewStateKeeper::_report() {
    const QString state = state_json();
    const PairKey pair = _canvas.context();
    if (state != EMPTY_NATIVE_VIEW_STATE_JSON)
        Q_EMIT view_state_changed(pair.symbol, pair.timeframe, state);
}

} // namespace morvane
