// Loads charts when the coordinator cannot be built. It keeps no sessions: a panel is drawn from
// the stored candles or from a small snapshot, and an answer serves whichever panels show its pair.
#pragma once

#include "data/loading/chart_loader.h"
#include "data/loading/direct/direct_live_tails.h"
#include "data/loading/direct/fallback_lazy_queue.h"
#include "data/loading/direct/history_expansion.h"
#include "data/loading/direct/initial_load_queue.h"
#include "data/loading/direct/live_attach.h"
#include "data/loading/direct/stored_candles.h"
#include "data/loading/direct/sync_requests.h"

namespace morvane {

class LoadingHost;

// Keeps the base class's defaults for the rest: serving a panel again is a plain reload, there is
// no history store and no weekends, and closing has nothing to wait for.
class DirectLoader final : public ChartLoader {
public:
    DirectLoader(const LoaderTools& tools, LoadingHost& host, CandleRepository& candles);

    LoaderTraits traits() const override;

    void load_panel(int slot, LoadablePanel& panel, const LoadRequest& request) override;
    void handle_lazy_request(int slot, LoadablePanel& panel, const OlderBarsAsk& ask) override;

    void handle_history_batch(const PairKey& pair, const HistoryBatchResponse& answer) override;
    void handle_bars_snapshot(const PairKey& pair, const Bars& bars) override;
    void handle_snapshot_failed(const PairKey& pair, const QString& message) override;
    void handle_history_before(const PairKey& pair, const HistoryPageResponse& answer) override;
    void handle_history_reset_required(const PairKey& pair) override;
    void handle_live_tail(const PairKey& pair, const Bars& bars) override;
    void handle_last_bar(const PairKey& pair, const CandlePayload& bar) override;

    // First loads may be queued before this, but the queue has to be allowed to work on them.
    void on_window_ready() override { _initial_loads.allow(); }
    void forget_panels() override;
    // Forgets the panels: there are no day files.
    void clear_history_file_cache(std::function<void(Result<HistoryCacheCounts>)> done) override;

private:
    // `UnlessSaved` leaves the view alone if the host has a saved state for the panel's symbol and
    // timeframe when the delay ends.
    enum class ViewReset { Always, UnlessSaved };

    // False if nothing was drawn; the caller must then load from the feed.
    bool _load_cached_chart_into_panel(int slot, LoadablePanel& panel, bool reset_view);
    void _attach_live_feed_to_loaded_panel(int slot, LoadablePanel& panel);
    void _request_sync(const PairKey& pair, EpochSeconds baseline_t);
    void _show_snapshot(int slot, LoadablePanel& panel, const Bars& bars, bool may_go_live);
    void _schedule_reset_view(int slot, ViewReset when);
    bool _has_saved_view(const LoadablePanel& panel);

    // The order of these members matters: the live tails, older pages and expansion take `_stored`
    // by reference, the first loads take `_live_tails`, and the expansion also takes
    // `_older_pages` and `_syncs`. Each must be declared after what it is given.
    LoaderTools _tools;
    // Not owned; it is asked only about saved view states and must outlive the loader.
    LoadingHost& _host;
    StoredCandles _stored;
    SyncRequests _syncs;
    DirectLiveTails _live_tails;
    InitialLoadQueue _initial_loads;
    LiveAttach _live_attach;
    FallbackLazyQueue _older_pages;
    HistoryExpansion _expansion;
    SlotTimers _view_resets;
};

} // namespace morvane
