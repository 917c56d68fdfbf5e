/*
 * Fetches older bars for charts, one asked-for request at a time, while the others wait in the
 * order they came. Requests that no view asked for go out beside the queue, at most one remembered
 * per slot. An answer is matched by its id and pair and handed to the view if the slot still shows
 * that pair. An answer, a failed send or a timeout ends the active request and starts the next.
 */
#include "data/loading/direct/fallback_lazy_queue.h"

#include "base/core/clock.h"
#include "base/core/text.h"
#include "data/feeds/chart_feed.h"
#include "data/loading/direct/stored_candles.h"
#include "data/loading/panel_slots.h"
#include "data/loading/rules/bar_guard.h"

#include <algorithm>
#include <utility>

namespace morvane {
namespace {

// Counted from when the ask was taken, not from when it was sent.
constexpr Millis REPEAT_GUARD = 4s;
constexpr Millis REQUEST_TIMEOUT = 12s;
constexpr int DEFAULT_COUNT = 300;

} // namespace

FallbackLazyQueue::FallbackLazyQueue(const LoaderTools& tools, StoredCandles& stored)
    : _tools(tools), _stored(stored), _timeout(tools.scheduler) {}

void FallbackLazyQueue::on_lazy_load_requested(int slot, const OlderBarsAsk& ask) {
    const PairKey pair(full_symbol(ask.symbol), ask.timeframe);
    // A repeat is dropped without an error to the view, which still has the end of its first ask
    // to come.
    if (!pair.is_valid() || ask.before_t <= 0 || _is_repeat(slot, pair))
        return;

    // An ask without an id gets one made of the time and the slot, since answers are matched by
    // id.
    const QString id = text_or(ask.request_id.trimmed(),
                               format_text("mvapp_lazy_{}_{}", _tools.clock.now_ms(), slot));
    _waiting.push_back({slot, pair, ask.before_t, ask.count > 0 ? ask.count : DEFAULT_COUNT, id,
                        _tools.clock.monotonic()});
    _pump();
}

// Remembered only if the feed took it. A newer one replaces the slot's older one, whose late
// answer is then stored but shown to nobody.
void FallbackLazyQueue::send_unasked(const Request& request) {
    if (_send(request))
        _unasked.insert_or_assign(request.slot, request);
}

void FallbackLazyQueue::on_history_before(const PairKey& pair, const HistoryPageResponse& answer) {
    const Bars bars = _tools.guard.sanitize_bar_series_for_chart(pair.timeframe, answer.bars);
    // Stored before any matching, so the bars of a late or unknown answer are kept as well.
    _stored.upsert(pair, bars);

    const auto is_answered = [&](const Request& request) {
        return request.id == answer.request_id && request.pair == pair;
    };
    if (_active && is_answered(*_active)) {
        _deliver(_take_active(), bars, answer);
        _pump();
        return;
    }
    const auto unasked = std::ranges::find_if(
        _unasked, [&](const auto& entry) { return is_answered(entry.second); });
    // The entry leaves the map before the view is called, so that a new request made from inside
    // does not meet the old one.
    if (unasked != _unasked.end())
        _deliver(_unasked.extract(unasked).mapped(), bars, answer);
}

void FallbackLazyQueue::clear() {
    _waiting.clear();
    _active.reset();
    _unasked.clear();
    _timeout.stop();
}

// Only for the same pair: a view never hears the end of what it asked for its previous one, and
// would wait for ever if its new request were dropped.
bool FallbackLazyQueue::_is_repeat(int slot, const PairKey& pair) const {
    const auto is_recent = [&](const Request& request) {
        return request.slot == slot && request.pair == pair &&
               _tools.clock.monotonic() - request.taken_at < REPEAT_GUARD;
    };
    // Only unfinished requests count. A second ask 3 s after the first is dropped while the first
    // is pending, but is taken at once if the first has ended.
    return (_active && is_recent(*_active)) || std::ranges::any_of(_waiting, is_recent);
}

// Does nothing while a request is active. If a send fails, `_fail_active` calls this again, so the
// queue moves on until a request is sent or none is left.
void FallbackLazyQueue::_pump() {
    if (_active || _waiting.empty())
        return;
    _active = std::move(_waiting.front());
    _waiting.pop_front();
    if (_send(*_active))
        _timeout.start(REQUEST_TIMEOUT, [this] { _fail_active(); });
    else
        _fail_active();
}

bool FallbackLazyQueue::_send(const Request& request) {
    const HistoryPageOptions options{.count = request.count, .request_id = request.id};
    // An empty result means that the feed did not take the request.
    return !_tools.feed.request_history_before(request.pair, request.before_t, options).isEmpty();
}

void FallbackLazyQueue::_deliver(const Request& request, const Bars& bars,
                                 const HistoryPageResponse& answer) {
    LoadableView* view = _view_of(request);
    if (!view)
        return;
    // A chart that was reloaded meanwhile may begin later, and the page would leave a hole.
    const EpochSeconds first_time = view->first_candle_time();
    // With a `before_t` of 6000, a chart that begins at 6000 or earlier takes the page; one that
    // begins at 9000, or has no candles, gets an error, which ends the view's wait.
    if (answer.request_failed() || first_time <= 0 || first_time > request.before_t)
        view->lazy_load_error(request.id);
    else
        view->prepend_candles(bars, request.id, answer.has_more);
}

// Needs an active request. The next one starts even if the slot no longer has a view to tell.
void FallbackLazyQueue::_fail_active() {
    const Request request = _take_active();
    if (LoadableView* view = _view_of(request))
        view->lazy_load_error(request.id);
    _pump();
}

// Before the view hears of the end, since it may ask again from inside.
FallbackLazyQueue::Request FallbackLazyQueue::_take_active() {
    _timeout.stop();
    return *std::exchange(_active, std::nullopt);
}

// Null once the slot has moved to another pair, so old bars never reach the new chart.
LoadableView* FallbackLazyQueue::_view_of(const Request& request) const {
    const bool shows_pair = _tools.slots.pair(request.slot) == request.pair;
    return shows_pair ? _tools.slots.view(request.slot) : nullptr;
}

} // namespace morvane
