// Carries a pair's requests for older bars from the view to their source, the server, and back.
#pragma once

#include "base/core/scheduler.h"
#include "data/loading/history/lazy_overlay.h"
#include "data/loading/history/older_bars_source.h"
#include "data/market/pair_key.h"

#include <deque>
#include <memory>

namespace morvane {

class ChartFeed;
class SessionSeries;
class WorkLine;

// Each request ends for its view in `prepend_candles` or in `lazy_load_error`.
class OlderHistoryPager {
public:
    OlderHistoryPager(PairKey pair, std::unique_ptr<OlderBarsSource> source, SessionSeries& series,
                      const SessionPanels& panels, ChartFeed& feed, WorkLine& line,
                      Scheduler& scheduler, Millis timeout);

    void request_lazy(int slot, EpochSeconds before_t, int count, const QString& request_id);
    // When the queue has given the pair its place.
    void start_lazy();

    bool awaits(const HistoryPageResponse& answer) const;
    // For an awaited answer whose bars have passed the guard.
    void on_history_before(const HistoryPageResponse& answer);

    // For a pair that has been taken out of the queue.
    void abandon();

private:
    void _carry_out(const LazyRequest& request, PagingStep step);
    void _deliver(const LazyRequest& request, const BarPage& page, bool is_quiet);
    void _enqueue(LazyRequest request);
    void _fail(const LazyRequest& request);
    void _fail_running();
    LazyRequest _take_running();
    void _pass_place_on();

    PairKey _pair;
    std::unique_ptr<OlderBarsSource> _source;
    SessionSeries& _series;
    const SessionPanels& _panels;
    ChartFeed& _feed;
    WorkLine& _line;
    Millis _timeout_after;
    LazyOverlay _overlay;
    std::deque<LazyRequest> _pending_lazy;
    std::optional<LazyRequest> _running;
    QString _running_feed_id;
    bool _holds_place = false;
    Timer _timeout;
};

} // namespace morvane
