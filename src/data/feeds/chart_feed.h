// The contract of a chart feed: history on request, and live tails for the pairs that charts show.
#pragma once

#include "base/core/time_units.h"
#include "data/feeds/feed_stats.h"
#include "data/feeds/history_answers.h"
#include "data/market/pair_key.h"

#include <QObject>
#include <map>
#include <optional>

namespace morvane {

inline constexpr int LIVE_TAIL_LIMIT = 11;
inline constexpr int DEFAULT_PRELOAD_COUNT = 300;
inline constexpr int DEFAULT_SYNC_LIMIT = 600;
inline constexpr int DEFAULT_HISTORY_PAGE_COUNT = 2000;

// The pair that each chart id shows.
using LiveChartTargets = std::map<int, PairKey>;

struct ChartSyncOptions {
    // Sizes the preload that replaces a recovery without a cursor; a recovery itself is not cut.
    int limit = DEFAULT_SYNC_LIMIT;
    QString sync_id; // the recovery's request id; a fresh one when empty
};

struct HistoryPageOptions {
    int count = DEFAULT_HISTORY_PAGE_COUNT;
    QString request_id; // a fresh one when empty
};

// Lives on the GUI thread. Requests return at once with the id that their answer will carry, or
// with an empty id when nothing was sent and no answer will come. No signal is emitted from within
// a request.
class ChartFeed : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Preloads the newest `count` bars (300 for 0): `history_batch`, `bars_snapshot` and
    // `history_synced` in this order, or `snapshot_failed`.
    virtual QString send_chart_handshake(const PairKey& pair, int count) = 0;

    // Recovers the bars from a broker open time on: `history_batch` or `snapshot_failed`. Without a
    // cursor it preloads instead, under a fresh id.
    virtual QString request_chart_sync_broker(const PairKey& pair, EpochSeconds broker_cursor,
                                              const ChartSyncOptions& options) = 0;
    // The same, from the stored bar at `baseline_t`, else at `from_t`, else the newest stored bar.
    virtual QString request_chart_sync(const PairKey& pair, EpochSeconds from_t,
                                       EpochSeconds baseline_t,
                                       const ChartSyncOptions& options) = 0;

    // Asks for the page before a broker time: `history_before`, for a failure too. Only an
    // unsupported timeframe gives `snapshot_failed`.
    virtual QString request_history_before_broker(const PairKey& pair, EpochSeconds broker_cursor,
                                                  const HistoryPageOptions& options) = 0;
    // The same, before the stored bar that opens at a UTC time; nothing without such a bar.
    virtual QString request_history_before(const PairKey& pair, EpochSeconds before_t,
                                           const HistoryPageOptions& options) = 0;
    // The same, before any UTC time, as long as the store knows the pair's broker offset.
    virtual QString request_history_before_utc(const PairKey& pair, EpochSeconds before_t,
                                               const HistoryPageOptions& options) = 0;

    // Keeps one live stream for each symbol among the targets.
    virtual void set_live_chart_targets(const LiveChartTargets& targets) = 0;

    // A pair's live tails flow only while it, or a chart that shows it, is ready. Marking it ready
    // queues its remembered tail at once.
    virtual void mark_stream_pending(const PairKey& pair) = 0;
    virtual void mark_stream_pending(int chart_id) = 0;
    virtual void mark_stream_ready(const PairKey& pair) = 0;
    virtual void mark_stream_ready(int chart_id) = 0;

    // Makes the newest LIVE_TAIL_LIMIT bars the pair's remembered tail, which live data continues.
    virtual void seed_chart_tail(const PairKey& pair, const Bars& bars) = 0;

    // Whether a pair may go live as soon as its snapshot is shown.
    virtual bool snapshot_live_allowed(const PairKey&) const { return true; }
    // How long live tails may be held back to merge them; a feed is free to ignore it.
    virtual void set_push_coalesce_ms(int) {}

    virtual FeedStats get_stats() const = 0;

Q_SIGNALS:
    void history_batch(const morvane::PairKey& pair, const morvane::HistoryBatchResponse& answer);
    void bars_snapshot(const morvane::PairKey& pair, const morvane::Bars& bars);
    void history_synced(const morvane::PairKey& pair);
    // Names no request: it ends whichever preload or recovery of the pair is awaited.
    void snapshot_failed(const morvane::PairKey& pair, const QString& reason);
    void history_before(const morvane::PairKey& pair, const morvane::HistoryPageResponse& answer);
    // The pair's newest bars, oldest first, LIVE_TAIL_LIMIT at most.
    void live_tail_batch(const morvane::PairKey& pair, const morvane::Bars& bars);
    void provider_state_changed(const morvane::ProviderState& state);

    // The data-proxy feed emits neither of these.
    void last_bar(const morvane::PairKey& pair, const morvane::CandlePayload& bar);
    void history_reset_required(const morvane::PairKey& pair);
};

} // namespace morvane
