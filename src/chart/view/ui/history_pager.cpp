/*
 * Pages in older bars and keeps the visible bars in place while doing so. A range change or a drag
 * calls maybe_request, which emits a signal if the policy finds that a page is due; the host's
 * answer comes back through prepend, which merges it and shifts the window. The shared state
 * records whether a request is in flight, whether the history is exhausted and whether paging is
 * suspended, and the policy gets it with every question. Answers are reported separately, after
 * the next paint or at the next turn of the event loop.
 */
#include "chart/view/ui/history_pager.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/canvas/ui/chart_navigator.h"
#include "chart/view/ui/render_trace.h"

#include <algorithm>
#include <utility>

namespace morvane {
namespace {

constexpr Millis SHORTEST_PAUSE = 120ms;
constexpr Millis PAUSE_AFTER_NEW_SERIES = 450ms;

} // namespace

HistoryPager::HistoryPager(ChartCanvas& canvas, ChartNavigator& navigator, Scheduler& scheduler)
    : _canvas(canvas), _navigator(navigator), _resume(scheduler), _report_without_paint(scheduler) {
    connect(&canvas.plot(), &plot::PlotWidget::painted, this, &HistoryPager::_report_answers);
    connect(&canvas, &ChartCanvas::context_set, this, [this](bool changed) {
        if (changed)
            _forget_request();
    });
}

void HistoryPager::maybe_request() {
    // Until the new pair's bars arrive, the first bar held says nothing about its history.
    if (_canvas.holds().older_history || !_canvas.time_index_ready())
        return;
    const auto request = lazy_history_request_plan(
        _canvas.series().stored(), _canvas.view_range().x, _navigator.contract(), _state);
    if (!request)
        return;
    // Set before the signal, because an answer given during it clears the flag. Setting it
    // afterwards would leave a request marked as open that is already answered.
    _state.in_flight = true;
    // The second request of panel 3 gets the id native_lazy_3_2 if the counter stood at 1.
    const QString id = QString("native_lazy_%1_%2").arg(_canvas.panel_id()).arg(++_request_number);
    const PairKey pair = _canvas.context();
    Q_EMIT history_before_requested(pair.symbol, pair.timeframe, request->before, request->count,
                                    id);
}

void HistoryPager::prepend(const Bars& bars, const QString& request_id, bool has_more) {
    // Comes before the early returns, so an answer that is dropped or empty is reported too.
    _report_after_paint(request_id.trimmed());
    _state.in_flight = false;
    if (_canvas.holds().older_history)
        return;
    if (_state.suspended) {
        // The last page is being dropped, so it must be possible to ask for it again.
        _state.exhausted = _state.exhausted && has_more;
        return;
    }

    const Candles page = parse_candles(bars, _canvas.sanitize_rules());
    if (page.empty()) {
        // An empty page can mark the history as exhausted but never clears that mark.
        _state.exhausted = _state.exhausted || !has_more;
        return;
    }
    _state.exhausted = !has_more;
    // Read before the merge renumbers the bars. With 300 bars added, a window of 10 to 110 moves
    // to 310 to 410 and shows the same bars.
    const Range x = _canvas.view_range().x;
    const std::size_t added = _canvas.merge_older_candles(page);
    const RenderTrace trace(_canvas, RenderTrace::View::Kept);
    _navigator.set_x_range(x.shifted(static_cast<double>(added)));
}

void HistoryPager::suspend(Millis duration) {
    _state.suspended = true;
    // An answer still on its way will be dropped by prepend, so it no longer counts as open.
    _state.in_flight = false;
    _resume.start(std::max(SHORTEST_PAUSE, duration), [this] {
        _state.suspended = false;
        maybe_request();
    });
}

void HistoryPager::start_over() {
    _forget_request();
    // A running pause is started afresh with the length for a new series, whatever was left of it.
    if (_state.suspended)
        suspend(PAUSE_AFTER_NEW_SERIES);
}

void HistoryPager::_forget_request() {
    _state.in_flight = false;
    _state.exhausted = false;
}

void HistoryPager::_report_after_paint(const QString& request_id) {
    if (request_id.isEmpty())
        return;
    _unreported_answers.append(request_id);
    // Covers an answer that causes no paint. If a paint comes first, the list is already empty and
    // the timer reports nothing.
    _report_without_paint.start(0ms, [this] { _report_answers(); });
}

void HistoryPager::_report_answers() {
    // The list is emptied before the first signal, so a receiver that delivers another page adds
    // to a new list and not to the one being walked.
    for (const QString& request_id : std::exchange(_unreported_answers, {}))
        Q_EMIT lazy_render_complete(request_id);
}

} // namespace morvane
