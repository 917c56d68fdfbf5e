/*
 * Carries views' requests for older bars from the source to the charts. Pages that the source can
 * give at once are delivered directly; questions to the server wait in a queue until the pair gets
 * its place in the work line and `start_lazy` runs one. An answer, a failure or a timeout ends the
 * running request and then passes the place on. `on_history_before` needs a running request, so
 * `awaits` has to be asked first.
 */
#include "data/loading/history/older_history_pager.h"

#include "data/feeds/chart_feed.h"
#include "data/loading/reload_trace.h"
#include "data/loading/session/session_panels.h"
#include "data/loading/session/session_series.h"
#include "data/loading/session/work_line.h"

#include <utility>

namespace morvane {
namespace {

// False once a newer, shorter series has replaced the one that the page was asked for.
bool reaches_back_to(EpochSeconds first_bar_time, const LazyRequest& request) {
    // For a page before 10:00, a series that starts at 10:00 or earlier passes. One that starts at
    // 12:00 does not, as the page would leave a hole of two hours. A time of 0 means that there
    // are no bars.
    return first_bar_time > 0 && first_bar_time <= request.before_t;
}

} // namespace

OlderHistoryPager::OlderHistoryPager(PairKey pair, std::unique_ptr<OlderBarsSource> source,
                                     SessionSeries& series, const SessionPanels& panels,
                                     ChartFeed& feed, WorkLine& line, Scheduler& scheduler,
                                     Millis timeout)
    : _pair(std::move(pair)),
      _source(std::move(source)),
      _series(series),
      _panels(panels),
      _feed(feed),
      _line(line),
      _timeout_after(timeout),
      _overlay(panels, scheduler),
      _timeout(scheduler) {}

void OlderHistoryPager::request_lazy(int slot, EpochSeconds before_t, int count,
                                     const QString& request_id) {
    // The view asks in UTC, but the server pages by the broker's clock, so the cursor is looked up
    // in the base series.
    const LazyRequest request{.slot = slot,
                              .request_id = request_id,
                              .before_t = before_t,
                              .count = count,
                              .cursor = lookup_broker_before(_series.base_snapshot(), before_t)};
    PagingStep step = _source->begin(request);
    // Checked before the step is moved away. Stored bars need no waiting text.
    if (step.ask_server)
        _overlay.show_lazy_loading(slot);
    _carry_out(request, std::move(step));
}

void OlderHistoryPager::start_lazy() {
    _holds_place = true;
    // The queue may have been emptied while the pair waited, and a place kept without work would
    // hold up the line.
    if (_pending_lazy.empty()) {
        _pass_place_on();
        return;
    }
    _running = std::move(_pending_lazy.front());
    _pending_lazy.pop_front();

    // The feed picks the id, because a new view numbers its requests from 1 again and would take
    // its predecessor's late answer for its own.
    _running_feed_id =
        _feed.request_history_before_broker(_pair, _running->cursor, {.count = _running->count});
    trace_reload("lazy_history_before_broker_request", _pair,
                 {{"req_id", _running->request_id},
                  {"before_t", _running->before_t},
                  {"before_broker_open_ts", _running->cursor},
                  {"count", _running->count}});
    // Without an id no answer could be matched, so the request fails at once instead of waiting
    // for the timeout.
    if (_running_feed_id.isEmpty())
        _fail_running();
    else
        _timeout.start(_timeout_after, [this] { _fail_running(); });
}

bool OlderHistoryPager::awaits(const HistoryPageResponse& answer) const {
    return _running && answer.request_id == _running_feed_id;
}

void OlderHistoryPager::on_history_before(const HistoryPageResponse& answer) {
    if (answer.request_failed()) {
        _fail_running();
        return;
    }
    // Taken out before the source and the view are called, so that nothing is running if the view
    // asks again from inside the delivery. The place is passed on last, after any further step has
    // been queued.
    const LazyRequest request = _take_running();
    _carry_out(request, _source->on_page(request, answer));
    _pass_place_on();
}

void OlderHistoryPager::abandon() {
    _pending_lazy.clear();
    _running.reset();
    // With this cleared, a later `_pass_place_on` does nothing.
    _holds_place = false;
    _timeout.stop();
}

void OlderHistoryPager::_carry_out(const LazyRequest& request, PagingStep step) {
    if (step.show)
        _deliver(request, *step.show, step.is_quiet);
    if (step.ask_server)
        _enqueue(std::move(*step.ask_server));
}

void OlderHistoryPager::_deliver(const LazyRequest& request, const BarPage& page, bool is_quiet) {
    // The series takes the bars even if the panel is gone. The view is checked on its own below,
    // since its first bar can differ from that of the series.
    if (!_series.empty() && reaches_back_to(_series.base_snapshot().front().time, request))
        _series.merge_older(page.bars);

    LoadablePanel* panel = _panels.panel_for_idx(request.slot);
    if (!panel)
        return;
    LoadableView& view = *panel->loadable_view();
    if (view.is_in_replay() || !reaches_back_to(view.first_candle_time(), request)) {
        // The view is told of an error, so that it does not go on waiting for this request.
        _fail(request);
        return;
    }

    // The overlay comes first, since the view may ask for more from inside the prepend.
    if (page.bars.empty() && page.has_more)
        _overlay.hide_lazy_overlay(request.slot, request.request_id);
    else if (page.bars.empty())
        _overlay.show_lazy_no_more(request.slot, request.request_id);
    else if (!is_quiet)
        _overlay.arm_lazy_render_overlay(request.slot, request.request_id);
    // Empty pages are passed on too: they tell the view that the request is over and whether more
    // can be had.
    view.prepend_candles(page.bars, request.request_id, page.has_more);
}

void OlderHistoryPager::_enqueue(LazyRequest request) {
    // No broker time was found for the view's first bar, so there is nothing to ask the server
    // with.
    if (request.cursor <= 0) {
        trace_reload("lazy_broker_cursor_missing", _pair,
                     {{"req_id", request.request_id},
                      {"before_t", request.before_t},
                      {"base", summarize_bars(_series.base_snapshot())}});
        _fail(request);
        return;
    }
    _pending_lazy.push_back(std::move(request));
    _line.request(_pair);
}

void OlderHistoryPager::_fail(const LazyRequest& request) {
    _overlay.hide_lazy_overlay(request.slot, request.request_id);
    if (LoadablePanel* panel = _panels.panel_for_idx(request.slot))
        panel->loadable_view()->lazy_load_error(request.request_id);
}

void OlderHistoryPager::_fail_running() {
    _fail(_take_running());
    _pass_place_on();
}

LazyRequest OlderHistoryPager::_take_running() {
    _timeout.stop();
    // Requires a running request. Emptying `_running` makes `awaits` turn down an answer that
    // comes after the timeout.
    return *std::exchange(_running, std::nullopt);
}

void OlderHistoryPager::_pass_place_on() {
    // Clearing the flag while testing it lets the place be released only once.
    if (!std::exchange(_holds_place, false))
        return;
    _line.release(_pair);
    // The queue ignored these while the pair held its place.
    if (!_pending_lazy.empty())
        _line.request(_pair);
}

} // namespace morvane
