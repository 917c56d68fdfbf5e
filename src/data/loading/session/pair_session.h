// Loads the bars of one symbol and timeframe, and keeps them live, for every panel that shows them.
//
//   Idle -> [RenderLocal ->] PreloadNeeded | StaleLocal -> Preloading -> Live
//                            RecoverNeeded              -> Recovering -> Live
//
// A gap in the live bars leads from Live to RecoverNeeded while the tails keep flowing. A failure
// leads to Live when there are bars worth keeping, else to PreloadFailed.
#pragma once

#include "data/loading/history/chart_cache_history.h"
#include "data/loading/history/day_file_history.h"
#include "data/loading/history/older_history_pager.h"
#include "data/loading/session/bootstrap_request.h"
#include "data/loading/session/live_follower.h"
#include "data/loading/session/session_panels.h"
#include "data/loading/session/session_series.h"
#include "data/loading/session/session_services.h"

#include <QObject>
#include <cstdint>
#include <optional>

namespace morvane {

class PairSession {
public:
    PairSession(PairKey pair, const SessionServices& services);

    const PairKey& key() const { return _pair; }
    SessionState state() const { return _state; }
    SessionPanels& panels() { return _panels; }

    // Shows a newly bound panel what the session already has. False when that is not enough.
    bool attach_existing_panel(int slot);
    // Starts a load, or joins the one that is pending.
    void request_load(LoadReason reason);
    void sync_stream_binding() { _live.sync_stream_binding(); }

    // When the queue has given the pair its place. False when it no longer needs one.
    bool start_bootstrap(int position);
    void on_history_batch(const HistoryBatchResponse& answer);
    void on_bootstrap_failed(const QString& message);
    void on_reset_required();
    void on_live_tail(const Bars& bars);

    bool can_serve_older_bars() const;
    OlderHistoryPager& older_history() { return _older_history; }
    void on_history_before(HistoryPageResponse answer);

    // Ends all waiting for good. Whatever call is still running in the session does no harm.
    void retire();

private:
    void _join_pending_load();
    Bars _bars_kept_on_screen() const;
    void _load_day_files_first(LoadReason reason);
    void _show_seed_or_wait(LoadReason reason, Bars seed);
    void _load_straight_from_server();
    void _load_chart_cache_first();
    bool _show_local_bars(Bars bars, const QString& overlay_text, const QString& status);
    void _await_preload(const QString& message);
    void _show_awaiting_server(const QString& message);
    void _ask_server(SessionState state, BootstrapPlan plan);

    void _on_preload_response(const HistoryBatchResponse& answer);
    void _on_recover_batch(const HistoryBatchResponse& answer);
    void _on_bootstrap_timed_out();
    void _maybe_request_live_gap_recover();
    void _retry_live_gap_later();
    void _go_live();
    void _end_without_bars(SessionState state, const QString& status);

    bool _has_shown_base() const { return _base_ready && !_series.empty(); }
    bool _awaits_server() const;
    int _zoom_aware_seed_count() const;
    Bars _history_from_server(Bars bars, const QString& source);
    std::unique_ptr<OlderBarsSource> _make_older_bars_source();

    PairKey _pair;
    SessionServices _services;
    SessionState _state = SessionState::Idle;
    SessionPanels _panels;
    SessionSeries _series;
    bool _base_ready = false; // some panel has shown the series
    // The series is what was on screen before the reload.
    bool _preserved_visible_reload_base = false;
    int _bootstrap_seed_count;
    EpochSeconds _asked_at = 0; // the broker's time when the running request was sent

    std::optional<DayFileHistory> _day_files;
    // The stored days of the first picture are read elsewhere; this counts the reads, and a
    // read's answer is taken only while it is the one pending.
    std::uint64_t _seed_reads = 0;
    bool _awaits_seed = false;
    // The queue's place given while the days were read, taken up once they are shown.
    std::optional<int> _held_position;
    // Gone with the session, and with it any answer still to come.
    QObject _answers;
    ChartCacheHistory _chart_cache;
    BootstrapRequest _bootstrap;
    LiveFollower _live;
    Timer _gap_retry;
    OlderHistoryPager _older_history;
};

} // namespace morvane
