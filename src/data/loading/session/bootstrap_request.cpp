/*
 * Carries one pair's bootstrap from ask through the work line to the feed, and tries again when no
 * answer comes in time. ask stores the plan and joins the line; once the pair has its place, send
 * makes the request and starts the timer. A stored plan means that the request is pending, while
 * _holds_place tells whether finish has a queue place to give back.
 */
#include "data/loading/session/bootstrap_request.h"

#include "data/feeds/chart_feed.h"
#include "data/loading/loading_settings.h"
#include "data/loading/reload_trace.h"
#include "data/loading/session/work_line.h"

#include <algorithm>
#include <utility>

namespace morvane {
namespace {

template <class Pairs>
Json pairs_json(const Pairs& pairs) {
    Json list = Json::array();
    for (const PairKey& pair : pairs)
        list.push_back(pair_json(pair));
    return list;
}

QString send_recovery(ChartFeed& feed, const PairKey& pair, const BootstrapPlan& plan, int count) {
    // Small counts are raised to the default limit. The broker baseline is preferred; without it
    // the UTC one is sent.
    const ChartSyncOptions options{.limit = std::max(count, DEFAULT_SYNC_LIMIT)};
    if (plan.baseline_broker_open_ts > 0)
        return feed.request_chart_sync_broker(pair, plan.baseline_broker_open_ts, options);
    return feed.request_chart_sync(pair, plan.baseline_t, plan.baseline_t, options);
}

} // namespace

// Feed, line and settings are kept by reference and must outlive the request.
BootstrapRequest::BootstrapRequest(PairKey pair, ChartFeed& feed, WorkLine& line,
                                   Scheduler& scheduler, const LoadingSettings& settings,
                                   std::function<void()> on_timed_out)
    : _pair(std::move(pair)),
      _feed(feed),
      _line(line),
      _settings(settings),
      _on_timed_out(std::move(on_timed_out)),
      _timeout(scheduler) {}

void BootstrapRequest::ask(BootstrapPlan plan) {
    _plan = std::move(plan);
    _attempts = 0;
    // With no expected id, the answer to an attempt still on its way satisfies the new plan too.
    _expected_request_id.clear();
    _trace_queue(_holds_place ? "request_bootstrap_already_active" : "request_bootstrap");
    _line.request(_pair);
}

// Needs a plan from ask. A false return starts no timer and keeps the plan and the place flag.
bool BootstrapRequest::send(int count) {
    _holds_place = true;
    ++_attempts;
    const bool is_preload = _plan->mode == HistoryMode::Preload;
    _expected_request_id = is_preload ? _feed.send_chart_handshake(_pair, count)
                                      : send_recovery(_feed, _pair, *_plan, count);
    if (_expected_request_id.isEmpty()) {
        trace_reload(is_preload ? "start_bootstrap_preload_error" : "start_bootstrap_recover_error",
                     _pair);
        return false;
    }
    trace_reload(is_preload ? "start_bootstrap_preload" : "start_bootstrap_recover", _pair,
                 {{"attempt", _attempts},
                  {"request_id", _expected_request_id},
                  {"count", count},
                  {"baseline_broker", _plan->baseline_broker_open_ts}});
    _timeout.start(_settings.bootstrap_timeout, [this] { _on_bootstrap_timeout(); });
    return true;
}

bool BootstrapRequest::matches_remote_payload(const HistoryBatchResponse& answer) const {
    return _expected_request_id.isEmpty() || answer.request_id == _expected_request_id;
}

void BootstrapRequest::finish() {
    // Read first because abandon clears it; without a place there is nothing to release.
    const bool held_place = _holds_place;
    abandon();
    if (held_place) {
        _line.release(_pair);
        _trace_queue("release_bootstrap");
    }
}

void BootstrapRequest::abandon() {
    _plan.reset();
    _timeout.stop();
    _holds_place = false;
}

void BootstrapRequest::_on_bootstrap_timeout() {
    // With a maximum of 3, the first two time-outs put the pair back at the front with its plan
    // kept, and the third gives up.
    if (_attempts < _settings.bootstrap_max_attempts) {
        _holds_place = false;
        _line.requeue_front(_pair);
        return;
    }
    // Finishing comes first, so that a new ask made in the callback is not wiped out.
    finish();
    _on_timed_out();
}

void BootstrapRequest::_trace_queue(const char* event) const {
    trace_reload(event, _pair,
                 {{"queue", pairs_json(_line.queue().waiting())},
                  {"active", pairs_json(_line.queue().active())}});
}

} // namespace morvane
