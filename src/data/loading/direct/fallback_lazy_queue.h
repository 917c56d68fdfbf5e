// Older bars without the coordinator: one request to the feed at a time, in order of arrival.
#pragma once

#include "base/core/scheduler.h"
#include "data/feeds/history_answers.h"
#include "data/loading/load_request.h"
#include "data/loading/loader_tools.h"
#include "data/market/pair_key.h"

#include <deque>
#include <map>
#include <optional>

namespace morvane {

class LoadableView;
class StoredCandles;

class FallbackLazyQueue {
public:
    struct Request {
        int slot;
        PairKey pair;
        EpochSeconds before_t;
        int count;
        QString id;
        Millis taken_at{0}; // on the monotonic clock
    };

    FallbackLazyQueue(const LoaderTools& tools, StoredCandles& stored);

    void on_lazy_load_requested(int slot, const OlderBarsAsk& ask);
    // For a page that no view waits for: it passes the queue and has no time-out.
    void send_unasked(const Request& request);

    void on_history_before(const PairKey& pair, const HistoryPageResponse& answer);
    void clear();

private:
    bool _is_repeat(int slot, const PairKey& pair) const;
    void _pump();
    bool _send(const Request& request);
    void _deliver(const Request& request, const Bars& bars, const HistoryPageResponse& answer);
    void _fail_active();
    Request _take_active();
    // Null once the request's panel shows another pair.
    LoadableView* _view_of(const Request& request) const;

    LoaderTools _tools;
    StoredCandles& _stored;
    std::deque<Request> _waiting;
    std::optional<Request> _active;
    std::map<int, Request> _unasked;
    Timer _timeout;
};

} // namespace morvane
