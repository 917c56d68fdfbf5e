/*
 * Forwards the loading interface to a NativeChartView and turns the view's stored candles into the
 * payloads that loading works with. It keeps no state of its own, so each answer reflects the view
 * at the time of the call.
 */
#include "app/panel/ui/loadable_chart_view.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/series/candle_normalization_policy.h"
#include "chart/view/ui/native_chart_view.h"

#include <algorithm>

namespace morvane {

void LoadableChartView::set_context(const QString& symbol, const QString& timeframe) {
    _view.set_context(symbol, timeframe);
}

void LoadableChartView::clear_pending_view_state() {
    _view.set_pending_view_state({});
}

int LoadableChartView::candle_count() const {
    return static_cast<int>(_view.all_candles().size());
}

// Returns 0 when there are no candles, since front() needs at least one.
EpochSeconds LoadableChartView::first_candle_time() const {
    const CandleSpan stored = _view.all_candles();
    return stored.empty() ? 0 : stored.front().time;
}

std::optional<CandlePayload> LoadableChartView::last_candle() const {
    const CandleSpan stored = _view.all_candles();
    if (stored.empty())
        return std::nullopt;
    return payload_of(stored.back());
}

// The result is sized first because transform writes over existing elements and does not append.
Bars LoadableChartView::candles() const {
    const CandleSpan stored = _view.all_candles();
    Bars bars(stored.size());
    std::ranges::transform(stored, bars.begin(), payload_of);
    return bars;
}

void LoadableChartView::prepend_candles(const Bars& bars, const QString& request_id,
                                        bool has_more) {
    _view.prepend_candles(bars, request_id, has_more);
}

void LoadableChartView::lazy_load_error(const QString&) {
    _view.lazy_load_error();
}

void LoadableChartView::suspend_lazy_history_temporarily(Millis duration) {
    _view.suspend_lazy_history_temporarily(duration);
}

// Replay is read from the canvas: it counts as on while the canvas holds back older history.
bool LoadableChartView::is_in_replay() const {
    return _view.canvas().holds().older_history;
}

} // namespace morvane
