/*
 * Fills a panel from the stored candles if they can be drawn, and otherwise queues a first load
 * whose answer comes as a snapshot. A panel drawn from the store goes live at once and asks the
 * feed to sync from shortly before its last bar; one drawn from a snapshot goes live after a short
 * delay. The feed's answers are stored first and then shown on the panels that have the pair and a
 * view. The helpers for syncs, live tails, first loads and older pages share one store and keep
 * their own pending work, which `forget_panels` drops.
 */
#include "data/loading/direct/direct_loader.h"

#include "data/feeds/chart_feed.h"
#include "data/loading/chart_diagnostics.h"
#include "data/loading/loading_host.h"
#include "data/loading/panel_renderer.h"
#include "data/loading/panel_slots.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/rules/series_policy.h"
#include "data/settings/setting_keys.h"
#include "data/storage/history_file_store.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr int PRUNE_SAMPLE_BARS = 768;
constexpr Millis VIEW_RESET_DELAY = 180ms;
constexpr Millis LIVE_ATTACH_DELAY = 60ms;

} // namespace

DirectLoader::DirectLoader(const LoaderTools& tools, LoadingHost& host, CandleRepository& candles)
    : _tools(tools),
      _host(host),
      _stored(candles, tools.guard),
      _syncs(tools.feed),
      _live_tails(tools, _stored),
      _initial_loads(tools, _live_tails),
      _live_attach(tools),
      _older_pages(tools, _stored),
      _expansion(tools, _stored, _older_pages, _syncs),
      _view_resets(tools.scheduler) {}

LoaderTraits DirectLoader::traits() const {
    return {.reload_button_asks_first = false, .guards_symbol_changes = false};
}

void DirectLoader::load_panel(int slot, LoadablePanel& panel, const LoadRequest& request) {
    set_reload_guard(panel, true);
    // An attachment still pending from an earlier load would otherwise go live in the middle of
    // this one.
    _live_attach.cancel(slot);
    _tools.feed.mark_stream_pending(PanelSlots::chart_id(slot));
    _tools.slots.update_stream_targets();

    // Having stored bars is not enough: if none of them is clean or the render fails, the load
    // goes on below as if there were none.
    if (_stored.has_bars(pair_of(panel))) {
        show_live_status(panel, "recovering from local cache...");
        if (_load_cached_chart_into_panel(slot, panel, request.reset_view)) {
            _attach_live_feed_to_loaded_panel(slot, panel);
            _tools.slots.sync_panel_reload_guard_state(slot);
            return;
        }
    }
    show_live_status(panel, "loading history...");
    if (request.clear_existing)
        panel.set_bars({});
    _initial_loads.request(slot, panel, request.reset_view);
}

bool DirectLoader::_load_cached_chart_into_panel(int slot, LoadablePanel& panel, bool reset_view) {
    const PairKey pair = pair_of(panel);
    // Both prunings come before the read, so that the split below sees only the bars that survive
    // them.
    _stored.prune_invalid_cached_current_bar(pair);
    _stored.prune_invalid_cached_history_tail(pair, PRUNE_SAMPLE_BARS);
    const MaturitySplit cached = _stored.recent_bars_by_maturity(pair, INITIAL_STREAM_LOAD_CANDLES);
    // Only the clean bars are drawn. The dirty ones are asked for again, from the first of them
    // on, and only while the feed is connected.
    if (!cached.dirty.empty() && _tools.feed.get_stats().connected)
        _request_sync(pair, cached.dirty.front().time);

    // On failure no view reset is scheduled, and `load_panel` turns to the feed instead.
    if (cached.clean.empty() ||
        !_tools.renderer.render(slot, panel, cached.clean, PanelFraming::SavedView)) {
        panel.set_loading(false);
        return false;
    }
    _tools.diagnostics.mark_chart_snapshot_arrived(pair);
    if (reset_view)
        _schedule_reset_view(slot, ViewReset::Always);
    return true;
}

// The feed is not seeded with the chart's last bar: it would send that old close back as a live
// price. The answer to the sync gives it the bars to continue instead.
void DirectLoader::_attach_live_feed_to_loaded_panel(int slot, LoadablePanel& panel) {
    const PairKey pair = pair_of(panel);
    arm_live_feed(panel);
    _tools.feed.mark_stream_ready(pair);

    const auto last = panel.loadable_view()->last_candle();
    // Starts from the last candle on the chart, or from the store's newest if the chart has none.
    // When both are missing the base is not above 0 and no sync is sent.
    if (const EpochSeconds base = last ? last->time : _stored.newest_time(pair); base > 0)
        _request_sync(pair, base);
    _expansion.schedule_panel_history_expand(slot);
}

// Asks for two bars more than the baseline, so that the last known bars are fetched again. With
// one-minute bars, a baseline of 6000 gives 5880; a baseline of 60 would give -60 and is raised to
// 0.
void DirectLoader::_request_sync(const PairKey& pair, EpochSeconds baseline_t) {
    const EpochSeconds from = baseline_t - 2 * timeframe_seconds(pair.timeframe);
    _syncs.send(pair, std::max<EpochSeconds>(from, 0), baseline_t);
}

void DirectLoader::handle_lazy_request(int slot, LoadablePanel&, const OlderBarsAsk& ask) {
    _older_pages.on_lazy_load_requested(slot, ask);
}

// A preload's bars come again as a snapshot.
void DirectLoader::handle_history_batch(const PairKey& pair, const HistoryBatchResponse& answer) {
    // `take` runs first, so it sees every answer, also one whose mode then makes it of no use
    // here.
    if (!_syncs.take(answer) || answer.mode != HistoryMode::Recover)
        return;
    const Bars bars = _tools.guard.sanitize_bar_series_for_chart(pair.timeframe, answer.bars);
    _stored.upsert(pair, bars);
    for (const int slot : _tools.slots.slots_showing(pair)) {
        if (!_tools.slots.view(slot))
            continue;
        LoadablePanel& panel = *_tools.slots.panel(slot);
        // An empty answer changes no bars, but the loading state and the reload guard below are
        // still brought up to date.
        if (!bars.empty()) {
            panel.apply_live_tail_updates(bars);
            show_live_bar(panel, pair, bars.back());
        }
        panel.set_loading(false);
        _tools.slots.sync_panel_reload_guard_state(slot);
    }
}

void DirectLoader::handle_bars_snapshot(const PairKey& pair, const Bars& snapshot) {
    Bars bars = _tools.guard.sanitize_bar_series_for_chart(pair.timeframe, snapshot);
    std::ranges::stable_sort(bars, {}, &CandlePayload::time);
    // Cut to the newest bars after the sort, and the store gets the same cut that the panels are
    // shown.
    bars = newest_bars(bars, INITIAL_STREAM_LOAD_CANDLES);
    _stored.upsert(pair, bars);

    // An empty snapshot never makes a panel live; its panels are set to retry later.
    const bool may_go_live = !bars.empty() && _tools.feed.snapshot_live_allowed(pair);
    for (const int slot : _tools.slots.slots_showing(pair)) {
        if (_tools.slots.view(slot))
            _show_snapshot(slot, *_tools.slots.panel(slot), bars, may_go_live);
    }
    _initial_loads.complete_jobs_for(pair);
}

void DirectLoader::_show_snapshot(int slot, LoadablePanel& panel, const Bars& bars,
                                  bool may_go_live) {
    // Read ahead of the render because the mark holds for a single render.
    const bool skips_saved_view = _tools.slots.skips_saved_view(slot);
    if (!_tools.renderer.render(slot, panel, bars, PanelFraming::SavedView))
        panel.set_loading(false);

    // The feed is attached after 60 ms. If the view is to be reset, which happens after 180 ms,
    // the wait grows to 240 ms so that live bars come after the reset.
    Millis attach_delay = LIVE_ATTACH_DELAY;
    if (!bars.empty() && (skips_saved_view || !_has_saved_view(panel))) {
        _schedule_reset_view(slot, skips_saved_view ? ViewReset::Always : ViewReset::UnlessSaved);
        attach_delay += VIEW_RESET_DELAY;
    }
    if (may_go_live)
        _live_attach.attach_after(slot, panel, attach_delay);
    else
        _live_attach.retry_later(slot, panel);
}

void DirectLoader::handle_snapshot_failed(const PairKey& pair, const QString& message) {
    _initial_loads.fail_jobs_for(pair, message);
}

void DirectLoader::handle_history_before(const PairKey& pair, const HistoryPageResponse& answer) {
    _older_pages.on_history_before(pair, answer);
}

void DirectLoader::handle_history_reset_required(const PairKey& pair) {
    // The store is cleared before the reloads, since `load_panel` draws from stored bars when it
    // finds some and would bring the rejected ones back.
    _stored.clear(pair);
    for (int slot = 0; slot < _tools.slots.count(); ++slot) {
        if (_tools.slots.pair(slot) != pair || !_tools.slots.view(slot))
            continue;
        LoadablePanel& panel = *_tools.slots.panel(slot);
        show_live_status(panel, "local cache reset, reloading history...");
        load_panel(slot, panel, {});
    }
}

void DirectLoader::handle_live_tail(const PairKey& pair, const Bars& bars) {
    _live_tails.apply_live_tail_bars(pair, bars);
}

// A single bar is treated as a tail of one, so it passes the same checks for age and finite
// prices.
void DirectLoader::handle_last_bar(const PairKey& pair, const CandlePayload& bar) {
    _live_tails.apply_live_tail_bars(pair, {bar});
}

// Drops pending work and timers but leaves the stored candles, from which the next load can draw.
void DirectLoader::forget_panels() {
    _syncs.clear();
    _live_tails.clear();
    _initial_loads.clear();
    _live_attach.clear();
    _older_pages.clear();
    _expansion.clear();
    _view_resets.stop_all();
}

// `done` is called before this returns, on the caller's thread, with default counts.
void DirectLoader::clear_history_file_cache(std::function<void(Result<HistoryCacheCounts>)> done) {
    forget_panels();
    done(HistoryCacheCounts{});
}

void DirectLoader::_schedule_reset_view(int slot, ViewReset when) {
    _view_resets.start(slot, VIEW_RESET_DELAY, [this, slot, when] {
        // The panel is looked up again when the timer fires, since the slot may have lost it by
        // then. The saved view is checked again too, so one saved during the delay is not
        // overridden.
        LoadablePanel* panel = _tools.slots.panel(slot);
        if (panel && (when == ViewReset::Always || !_has_saved_view(*panel)))
            panel->reset_view_to_default();
    });
}

bool DirectLoader::_has_saved_view(const LoadablePanel& panel) {
    return _host.has_saved_view_state(panel.symbol(), panel.timeframe());
}

} // namespace morvane
