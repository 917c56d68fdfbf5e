// A pair's preload or recovery on its way: its place in the queue, its attempts and its time-out.
#pragma once

#include "base/core/scheduler.h"
#include "data/loading/session/bootstrap_plan.h"
#include "data/market/pair_key.h"

#include <functional>
#include <optional>

namespace morvane {

class ChartFeed;
class WorkLine;
struct LoadingSettings;

class BootstrapRequest {
public:
    // `on_timed_out` runs when the last attempt got no answer; the request is then no longer
    // pending, but that attempt's answer still matches.
    BootstrapRequest(PairKey pair, ChartFeed& feed, WorkLine& line, Scheduler& scheduler,
                     const LoadingSettings& settings, std::function<void()> on_timed_out);

    // Joins the queue. A request that is already running stands, and any answer then matches.
    void ask(BootstrapPlan plan);
    // Nothing unless a request waits or runs.
    const std::optional<BootstrapPlan>& pending() const { return _plan; }

    // When the queue has given the pair its place. False when the feed took no request.
    bool send(int count);
    // Keeps the place that the queue has given, for a request that is sent later.
    void hold_place() { _holds_place = true; }
    bool matches_remote_payload(const HistoryBatchResponse& answer) const;

    // Gives the queue place back.
    void finish();
    // For a pair that has been taken out of the queue.
    void abandon();

private:
    void _on_bootstrap_timeout();
    void _trace_queue(const char* event) const;

    PairKey _pair;
    ChartFeed& _feed;
    WorkLine& _line;
    const LoadingSettings& _settings;
    std::function<void()> _on_timed_out;
    std::optional<BootstrapPlan> _plan;
    QString _expected_request_id;
    int _attempts = 0;
    bool _holds_place = false;
    Timer _timeout;
};

} // namespace morvane
