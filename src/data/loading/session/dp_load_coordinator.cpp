/*
 * Ties chart panels to one shared session per pair, and hands feed answers, live tails and
 * requests for older bars to that session. A panel enters through load_panel, which moves its slot
 * to the pair's session; when the last slot leaves, the session is retired and the pair taken out
 * of both work lines. Those lines call back into _start_bootstrap and _start_lazy when a pair gets
 * its turn. Shutdown goes in steps: begin_close ends the sessions and starts a deadline,
 * is_written tells whether waiting is over, and close uses up the time left.
 */
#include "data/loading/session/dp_load_coordinator.h"

#include "data/loading/loading_events.h"
#include "data/loading/panel_slots.h"
#include "data/loading/reload_trace.h"
#include "data/loading/session/pair_session.h"
#include "data/storage/candle_store.h"
#include "data/storage/history_file_store.h"

#include <algorithm>

namespace morvane {

Result<std::unique_ptr<DpLoadCoordinator>> DpLoadCoordinator::open(const LoaderTools& tools,
                                                                   CandleStore& store,
                                                                   const LoadingSettings& limits) {
    auto cache = ChartCacheStoreV2::open(store.db_path());
    if (!cache)
        return fail(cache.error());
    // Starts as a success that holds a null pointer, so with phase1_enabled off the error check
    // below passes. A null store then means "no day files" in the rest of the class.
    Result<std::unique_ptr<HistoryFileStore>> history_store = nullptr;
    if (limits.phase1_enabled)
        history_store = HistoryFileStore::open(store.db_path(), limits.history_root);
    if (!history_store)
        return fail(history_store.error());
    return std::make_unique<DpLoadCoordinator>(tools, store, limits, std::move(*cache),
                                               std::move(*history_store));
}

// Members are built in the order of their declaration, not of this list: _limits has to be
// declared before the two lines, and _history_store before _weekends, which read them here. The
// callbacks capture `this`, so the object must stay at its address.
DpLoadCoordinator::DpLoadCoordinator(const LoaderTools& tools, CandleStore& store,
                                     LoadingSettings limits,
                                     std::unique_ptr<ChartCacheStoreV2> cache,
                                     std::unique_ptr<HistoryFileStore> history_store)
    : _tools(tools),
      _limits(std::move(limits)),
      _cache(std::move(cache)),
      _writer(store.db_path()),
      _history_store(std::move(history_store)),
      _weekends(store.state(), _history_store.get()),
      _bootstrap_line(
          _limits.bootstrap_limit,
          [this](const PairKey& pair, int position) { _start_bootstrap(pair, position); }),
      _lazy_line(_limits.lazy_limit, [this](const PairKey& pair, int) { _start_lazy(pair); }) {
    // Started last, when the other members are complete.
    _writer.start();
}

DpLoadCoordinator::~DpLoadCoordinator() = default;

LoaderTraits DpLoadCoordinator::traits() const {
    return {.reload_button_asks_first = true, .guards_symbol_changes = true};
}

void DpLoadCoordinator::load_panel(int slot, LoadablePanel& panel, const LoadRequest& request) {
    const PairKey pair = pair_of(panel);
    if (!pair.is_valid()) {
        trace_reload("load_panel_no_pair", {{"idx", slot}});
        return;
    }
    const auto previous = _panel_pairs.find(slot);
    const bool was_loaded = previous != _panel_pairs.end();
    const bool changes_pair = was_loaded && previous->second != pair;
    // After forget_panels a slot has no known pair, though its panel may still show bars. A reload
    // then counts as one of the same pair, which keeps the bars on view.
    const bool reloads_shown_bars = !changes_pair && request.reason == LoadReason::Reload &&
                                    panel_has_visible_chart_data(panel);
    const bool is_same_pair_reload = (was_loaded && !changes_pair) || reloads_shown_bars;
    // Also true when the slot changes to another pair with reason Load, since that is no reload of
    // the same pair.
    const bool is_opening = !is_same_pair_reload && request.reason == LoadReason::Load;
    trace_reload("load_panel_start", pair,
                 {{"idx", slot},
                  {"reason", reason_text(request.reason)},
                  {"reset_view", request.reset_view},
                  {"clear_existing", request.clear_existing},
                  {"visible_before_load", panel_has_visible_chart_data(panel)},
                  {"previous", was_loaded ? pair_json(previous->second) : Json()},
                  {"same_pair_reload", is_same_pair_reload}});

    // For a known slot this overwrites the entry that `previous` points to, so the flags and the
    // trace above had to come first.
    const SessionPtr session = _move_slot_to(slot, pair);
    // A changed pair clears the old bars. Without a change, a same-pair reload and a first opening
    // keep what is shown, while another reason on an unbound slot clears it. The request's
    // clear_existing must agree in each case.
    const bool clears = changes_pair || !(is_same_pair_reload || is_opening);
    _prepare_panel(panel, request, request.clear_existing && clears);
    // Bars that stay on view during a reload are not covered by a loading state.
    panel.set_loading(!reloads_shown_bars);
    // Bound before the calls below, because attach_existing_panel is given just the slot and has
    // to find the panel by it.
    session->panels().bind_panel(slot, panel, request.reset_view, request.reason);

    // Opening a pair that another panel already shows can be served from its session. If the
    // session declines, the normal load follows.
    if (is_opening && session->attach_existing_panel(slot)) {
        trace_reload("load_panel_attached_existing", pair, {{"idx", slot}});
    } else {
        session->request_load(request.reason);
        trace_reload("load_panel_requested_session", pair,
                     {{"idx", slot}, {"state", state_name(session->state())}});
    }
    _tools.slots.update_stream_targets();
    session->sync_stream_binding();
}

// Serves the panel from its session without a new load, provided that the slot is still bound to
// the panel's present pair. Otherwise, or when the session cannot attach it, this falls back to a
// full reload.
void DpLoadCoordinator::serve_panel_again(int slot, LoadablePanel& panel) {
    const PairKey pair = pair_of(panel);
    const auto bound = _panel_pairs.find(slot);
    const SessionPtr session =
        bound != _panel_pairs.end() && bound->second == pair ? _find_session(pair) : nullptr;
    if (session && session->attach_existing_panel(slot)) {
        trace_reload("serve_panel_again", pair, {{"idx", slot}});
        return;
    }
    load_panel(slot, panel, {.reason = LoadReason::Reload});
}

void DpLoadCoordinator::_prepare_panel(LoadablePanel& panel, const LoadRequest& request,
                                       bool clears) const {
    if (clears) {
        LoadableView& view = *panel.loadable_view();
        view.set_context(panel.symbol(), panel.timeframe());
        // The pending view state is dropped only together with the bars; a reset without clearing
        // reaches the session through bind_panel instead.
        if (request.reset_view)
            view.clear_pending_view_state();
        panel.set_bars({});
    }
    panel.set_loading_message(_history_store ? "Loading today and bridge history..."
                                             : "Checking local cache...");
}

void DpLoadCoordinator::handle_lazy_request(int slot, LoadablePanel& panel,
                                            const OlderBarsAsk& ask) {
    const PairKey pair = pair_of(panel);
    const SessionPtr session = _find_session(pair);
    // The panel may have changed its pair since the chart asked. Such an ask is answered with an
    // error under its own id, so that the chart is not left waiting.
    if (PairKey(full_symbol(ask.symbol), ask.timeframe) != pair || !session ||
        !session->can_serve_older_bars()) {
        panel.loadable_view()->lazy_load_error(ask.request_id);
        return;
    }
    // The session can serve the pair before this slot has joined it. Binding moves the slot over
    // and leaves the view as it is, since reset_view is false.
    if (!session->panels().panel_for_idx(slot))
        _move_slot_to(slot, pair)->panels().bind_panel(slot, panel, false, LoadReason::Lazy);
    // A count of 0 or less stands for the configured page size.
    const int count = ask.count > 0 ? ask.count : _limits.lazy_page_size;
    session->older_history().request_lazy(slot, ask.before_t, count, ask.request_id);
}

void DpLoadCoordinator::handle_history_batch(const PairKey& pair,
                                             const HistoryBatchResponse& answer) {
    const SessionPtr session = _find_session(pair);
    // An answer can arrive after the last panel has left the pair; it is then traced and dropped.
    if (!session) {
        trace_reload("handle_history_batch_no_session", pair);
        return;
    }
    trace_reload("handle_history_batch", pair,
                 {{"state", state_name(session->state())},
                  {"mode", answer.mode == HistoryMode::Preload ? "preload" : "recover"},
                  {"request_id", answer.request_id},
                  {"bars", summarize_bars(answer.bars)}});
    session->on_history_batch(answer);
}

// The bars themselves have already come with the preload's answer.
void DpLoadCoordinator::handle_bars_snapshot(const PairKey& pair, const Bars&) {
    Q_EMIT _tools.events.alerts_refresh_wanted(display_symbol_from_full(pair.symbol));
}

void DpLoadCoordinator::handle_snapshot_failed(const PairKey& pair, const QString& message) {
    const SessionPtr session = _find_session(pair);
    trace_reload(session ? "handle_snapshot_failed" : "handle_snapshot_failed_no_session", pair,
                 {{"error", message}});
    if (session)
        session->on_bootstrap_failed(message);
}

void DpLoadCoordinator::handle_history_before(const PairKey& pair,
                                              const HistoryPageResponse& answer) {
    if (const SessionPtr session = _find_session(pair))
        session->on_history_before(answer);
}

void DpLoadCoordinator::handle_history_reset_required(const PairKey& pair) {
    if (const SessionPtr session = _find_session(pair))
        session->on_reset_required();
}

void DpLoadCoordinator::handle_live_tail(const PairKey& pair, const Bars& bars) {
    SessionPtr session = _find_session(pair);
    if (!session && pair.is_valid()) {
        // A tail may name the same symbol with another exchange than the session does. Without an
        // exact match it goes to the first session with equal timeframe and display symbol, so the
        // session's own key can differ from `pair`.
        const auto same_but_for_exchange = std::ranges::find_if(_sessions, [&](const auto& other) {
            return other->key().timeframe == pair.timeframe &&
                   display_symbol_from_full(other->key().symbol) ==
                       display_symbol_from_full(pair.symbol);
        });
        if (same_but_for_exchange != _sessions.end())
            session = *same_but_for_exchange;
    }
    if (!session) {
        trace_reload("handle_live_tail_no_session", pair);
        return;
    }
    trace_reload("handle_live_tail", pair,
                 {{"state", state_name(session->state())}, {"bars", summarize_bars(bars)}});
    session->on_live_tail(bars);
}

void DpLoadCoordinator::forget_panels() {
    // The list is emptied before the first retire runs, so a call back into this class finds no
    // session and cannot change the list being walked.
    for (const SessionPtr& session : std::exchange(_sessions, {}))
        session->retire();
    // With the slots forgotten, the next load of a panel no longer counts as a change of pair.
    _panel_pairs.clear();
    _bootstrap_line.clear();
    _lazy_line.clear();
}

void DpLoadCoordinator::clear_history_file_cache(
    std::function<void(Result<HistoryCacheCounts>)> done) {
    forget_panels();
    if (!_history_store) {
        // Without day files the flush happens on the calling thread, and `done` runs before this
        // method returns, with zero counts.
        _writer.flush();
        done(HistoryCacheCounts{});
        return;
    }
    // The cache writer, which another writer of the database may hold up, is waited for on the
    // store's thread rather than this one.
    _history_store->queue_clear_history_cache(
        [flush = _writer.flusher(), done = std::move(done)](Result<HistoryCacheCounts> counts) {
            // The result is ignored: the counts are handed on even when the wait runs out.
            std::ignore = flush(ChartCacheWriterV2::DEFAULT_WAIT);
            done(std::move(counts));
        });
}

void DpLoadCoordinator::begin_close() {
    // The deadline doubles as the mark that closing has begun, so close can call this again
    // without restarting the wait.
    if (_writer_deadline)
        return;
    // Sessions are retired before the writer is asked to stop, so that what they write while
    // retiring can still reach it.
    forget_panels();
    _writer_deadline.emplace(ChartCacheWriterV2::DEFAULT_WAIT);
    _writer.ask_to_stop();
    // Every day that reached the store is written before the program ends.
    if (_history_store)
        _history_store->stop_queuing();
}

bool DpLoadCoordinator::is_written() {
    // True as well when the deadline has passed, so a writer that is held up cannot delay the end
    // for good. Before begin_close there is no deadline, and the cache counts as done. The
    // day-file queue has no such time limit.
    const bool cache_written =
        _writer.is_stopped() || !_writer_deadline || _writer_deadline->hasExpired();
    return cache_written && (!_history_store || _history_store->is_queue_empty());
}

void DpLoadCoordinator::close() {
    begin_close();
    // The wait counts from begin_close: of 5000 ms with 2000 ms gone, the writer gets 3000 ms. The
    // cache is closed after the writer has had that time.
    _writer.stop(Millis(_writer_deadline->remainingTime()));
    _cache->close();
    if (_history_store)
        _history_store->close();
}

DpLoadCoordinator::SessionPtr DpLoadCoordinator::_move_slot_to(int slot, const PairKey& pair) {
    // A slot seen for the first time gives a default PairKey here, under which no session is
    // expected, so nothing is left behind.
    const PairKey previous = std::exchange(_panel_pairs[slot], pair);
    if (const SessionPtr left = previous != pair ? _find_session(previous) : nullptr) {
        left->panels().remove_panel(slot);
        // The old session goes as soon as its last slot has left; one that other panels still use
        // keeps running.
        if (!left->panels().has_subscribers())
            _drop_session(previous);
    }
    return _session_for(pair);
}

DpLoadCoordinator::SessionPtr DpLoadCoordinator::_find_session(const PairKey& pair) const {
    const auto found = std::ranges::find(_sessions, pair, &PairSession::key);
    return found != _sessions.end() ? *found : nullptr;
}

DpLoadCoordinator::SessionPtr DpLoadCoordinator::_session_for(const PairKey& pair) {
    if (SessionPtr session = _find_session(pair))
        return session;
    // Designated initialisers must follow the order in which SessionServices declares its fields,
    // so a new service belongs at the matching place.
    const SessionServices services{.feed = _tools.feed,
                                   .bootstrap_line = _bootstrap_line,
                                   .lazy_line = _lazy_line,
                                   .cache = *_cache,
                                   .writer = _writer,
                                   .history_store = _history_store,
                                   .weekends = _weekends,
                                   .readers = _readers,
                                   .guard = _tools.guard,
                                   .renderer = _tools.renderer,
                                   .events = _tools.events,
                                   .diagnostics = _tools.diagnostics,
                                   .limits = _limits,
                                   .settings = _tools.settings,
                                   .clock = _tools.clock,
                                   .scheduler = _tools.scheduler};
    return _sessions.emplace_back(std::make_shared<PairSession>(pair, services));
}

// The pair must have a session; the callers make sure of it. The local pointer keeps the session
// alive after it leaves the list, until both lines have dropped the pair.
void DpLoadCoordinator::_drop_session(const PairKey& pair) {
    const SessionPtr session = _find_session(pair);
    session->retire();
    std::erase(_sessions, session);
    _bootstrap_line.drop(pair);
    _lazy_line.drop(pair);
}

void DpLoadCoordinator::_start_bootstrap(const PairKey& pair, int position) {
    const SessionPtr session = _find_session(pair);
    // The panels can leave while the pair waits for its turn. The place is released in either
    // case, as without a session _drop_session does not run.
    if (!session || !session->panels().has_subscribers()) {
        trace_reload("pump_bootstrap_skip", pair);
        if (session)
            _drop_session(pair);
        _bootstrap_line.release(pair);
        return;
    }
    trace_reload("pump_bootstrap_start", pair,
                 {{"state", state_name(session->state())}, {"position", position}});
    // When nothing was started, no answer will come to free the place, so it is given back here.
    if (!session->start_bootstrap(position))
        _bootstrap_line.release(pair);
}

void DpLoadCoordinator::_start_lazy(const PairKey& pair) {
    if (const SessionPtr session = _find_session(pair))
        session->older_history().start_lazy();
    else
        _lazy_line.release(pair);
}

} // namespace morvane
