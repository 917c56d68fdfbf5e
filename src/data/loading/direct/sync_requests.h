// The recoveries that direct loading has asked for, told apart from those of the feed's other
// users.
#pragma once

#include "data/feeds/chart_feed.h"

#include <QSet>

namespace morvane {

class SyncRequests {
public:
    explicit SyncRequests(ChartFeed& feed) : _feed(feed) {}

    void send(const PairKey& pair, EpochSeconds from_t, EpochSeconds baseline_t,
              const ChartSyncOptions& options = {}) {
        _open.insert(_feed.request_chart_sync(pair, from_t, baseline_t, options));
    }
    // True, once, for the answer to a request that was sent from here.
    bool take(const HistoryBatchResponse& answer) { return _open.remove(answer.request_id); }
    void clear() { _open.clear(); }

private:
    ChartFeed& _feed;
    QSet<QString> _open;
};

} // namespace morvane
