// The chart feed of the data proxy: history over HTTP, and live minutes over a socket per symbol.
#pragma once

#include "data/feeds/chart_feed.h"
#include "data/feeds/history/history_client.h"
#include "data/feeds/live/live_streams.h"
#include "data/feeds/live/stream_gate.h"
#include "data/feeds/live/tail_repair.h"
#include "data/feeds/proxy_access.h"

#include <set>

namespace morvane {

class CandleRepository;

// It reads the store only to turn UTC times into broker cursors, and never writes to it.
class DpChartFeed final : public ChartFeed {
    Q_OBJECT

public:
    // A failure names no request. This outlasts both attempts of a chart load, so that the end of
    // a stalled first attempt cannot be taken for the failure of the second.
    static constexpr Millis HISTORY_TIMEOUT = 30s;

    DpChartFeed(CandleRepository& candles, TokenProvider token, const Clock& clock,
                Scheduler& scheduler, Millis history_timeout = HISTORY_TIMEOUT);

    // A new base moves the live streams and the open requests to the new server.
    void set_api_base_url(const QString& api_base);

    // A new feed is started. Connections open when they are needed.
    void start();
    // Delivers the queued live tails and forgets all pairs; no signal follows, and no request is
    // taken, until `start`. Waits for nothing.
    void stop();

    QString send_chart_handshake(const PairKey& pair, int count) override;
    QString request_chart_sync_broker(const PairKey& pair, EpochSeconds broker_cursor,
                                      const ChartSyncOptions& options) override;
    QString request_chart_sync(const PairKey& pair, EpochSeconds from_t, EpochSeconds baseline_t,
                               const ChartSyncOptions& options) override;
    QString request_history_before_broker(const PairKey& pair, EpochSeconds broker_cursor,
                                          const HistoryPageOptions& options) override;
    QString request_history_before(const PairKey& pair, EpochSeconds before_t,
                                   const HistoryPageOptions& options) override;
    QString request_history_before_utc(const PairKey& pair, EpochSeconds before_t,
                                       const HistoryPageOptions& options) override;

    void set_live_chart_targets(const LiveChartTargets& targets) override;
    void mark_stream_pending(const PairKey& pair) override;
    void mark_stream_pending(int chart_id) override;
    void mark_stream_ready(const PairKey& pair) override;
    void mark_stream_ready(int chart_id) override;
    void seed_chart_tail(const PairKey& pair, const Bars& bars) override;

    FeedStats get_stats() const override;
    // Whether any history request still waits for its answer.
    bool has_open_requests() const;

private:
    QString _send(HistoryQuery query);
    void _refuse_timeframe(const PairKey& pair);
    void _on_bootstrap_answered(const PairKey& pair, const BootstrapAnswer& answer);
    void _on_bootstrap_failed(const PairKey& pair, const QString& reason);
    void _on_page_answered(const PairKey& pair, const HistoryPageResponse& page);
    void _on_bars_changed(const QString& symbol);
    void _queue_tail(const PairKey& pair);
    void _flush_tails();

    CandleRepository& _candles;
    ProxyAccess _access;
    HistoryClient _history;
    LiveStreams _live;
    TailRepair _repair;
    StreamGate _gate;
    std::set<PairKey> _connected_pairs; // whose latest history request was answered
    std::set<PairKey> _queued_tails;
    Timer _flush;
    Scheduler& _scheduler;
    bool _stopped = false;
};

} // namespace morvane
