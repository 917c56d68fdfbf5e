/*
 * Takes one pair from its first bars to a live chart. request_load picks one of three routes:
 * stored day files, the chart cache, or the server alone for daily and weekly bars without day
 * files. A route may show local bars and then hands the bootstrap a plan; start_bootstrap sends
 * it, and on_history_batch takes the answer only in the state that the sending set. A load
 * normally ends in _go_live, or in _end_without_bars when there is nothing to show. Live tails
 * then pass through here too, and gaps in them are recovered through the same bootstrap.
 */
#include "data/loading/session/pair_session.h"

#include "base/core/clock.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "base/core/workers.h"
#include "data/feeds/chart_feed.h"
#include "data/loading/chart_diagnostics.h"
#include "data/loading/history/cache_page_source.h"
#include "data/loading/history/day_page_source.h"
#include "data/loading/history/trading_weekends.h"
#include "data/loading/loading_settings.h"
#include "data/loading/reload_trace.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/rules/queue_policy.h"
#include "data/settings/settings.h"
#include "data/storage/history_file_store.h"

#include <algorithm>
#include <utility>

namespace morvane {
namespace {

// Floor for daily and weekly charts: a zoom that needs 300 bars still asks for 1000, one that
// needs 1500 asks for 1500.
constexpr int MIN_DAILY_SEED_COUNT = 1000;
const QString BRIDGE_HISTORY_STATUS = "Loading today and bridge history from server...";

bool is_daily_or_weekly(const PairKey& pair) {
    return pair.timeframe == u"D1" || pair.timeframe == u"W1";
}

// Whether this yields a value steers the session: with day files it seeds, merges and persists
// through them, without them it uses the chart cache or goes straight to the server.
std::optional<DayFileHistory> day_files_for(const PairKey& pair, const SessionServices& services) {
    if (!services.history_store || !has_day_files(pair.timeframe))
        return std::nullopt;
    return DayFileHistory(pair, *services.history_store, services.guard, services.weekends,
                          services.limits.phase1_max_bars);
}

// A view knows no broker times, and without them the server's bars would not line up with these.
Bars bars_from_view(Bars candles, int broker_offset_minutes) {
    for (CandlePayload& bar : candles) {
        // With an offset of 180 minutes, a bar at 36000 gets the broker time 36000 + 180 * 60 =
        // 46800.
        bar.broker_open_ts = bar.time + broker_offset_minutes * SECONDS_PER_MINUTE;
        bar.open_time_utc = bar.time;
        bar.source = VISIBLE_RELOAD_SOURCE;
        bar.confirmed = true;
    }
    return candles;
}

QString progress_text(SessionState state) {
    return state_label(state) + " in progress...";
}

} // namespace

// Members are initialised in the order of their declaration, so _day_files has to be declared
// before _older_history: _make_older_bars_source runs during construction and already reads it.
PairSession::PairSession(PairKey pair, const SessionServices& services)
    : _pair(std::move(pair)),
      _services(services),
      _panels(_pair, services.renderer),
      _bootstrap_seed_count(services.limits.seed_count),
      _day_files(day_files_for(_pair, services)),
      _chart_cache(_pair, services.cache, services.writer, services.guard, services.clock),
      _bootstrap(_pair, services.feed, services.bootstrap_line, services.scheduler, services.limits,
                 [this] { _on_bootstrap_timed_out(); }),
      _live(_pair, _series, _panels, services.feed, services.events, services.diagnostics),
      _gap_retry(services.scheduler),
      _older_history(_pair, _make_older_bars_source(), _series, _panels, services.feed,
                     services.lazy_line, services.scheduler, services.limits.lazy_timeout) {}

// True means that the panel is served, by the live chart or by a load under way; false leaves it
// to the caller to request a load.
bool PairSession::attach_existing_panel(int slot) {
    // With a seed count of 500, a series of 320 bars is too short for a new panel; sessions with
    // day files are exempt from the count.
    const bool has_enough =
        _day_files || std::ssize(_series.base_snapshot()) >= _bootstrap_seed_count;
    if (!_has_shown_base() || !has_enough ||
        !_panels.render_snapshot_to_panel(slot, _series.base_snapshot()))
        return false;
    if (_live.is_ready()) {
        _panels.accept_live_status();
        _panels.set_reload_guard(false);
        return true;
    }
    _panels.set_live_status(progress_text(_state));
    // After a time-out nothing is in progress, and the new panel is the occasion to try again.
    return _bootstrap.pending().has_value();
}

// Starts a load or joins the one that is pending, so that a second request does not replace the
// plan already waiting.
void PairSession::request_load(LoadReason reason) {
    if (!_panels.has_subscribers()) {
        trace_reload("request_load_no_subscribers", _pair);
        return;
    }
    if (_bootstrap.pending()) {
        _join_pending_load();
        return;
    }

    // Taken before the series is replaced below, since they may come from it.
    Bars kept = _bars_kept_on_screen();
    trace_reload("request_load_start", _pair,
                 {{"reason", reason_text(reason)},
                  {"state", state_name(_state)},
                  {"kept", summarize_bars(kept)},
                  {"subscribers", _panels.bound_slots()}});
    // The cache route builds its base anew, so it keeps nothing and the live chart is withdrawn
    // below.
    if (!_day_files && !is_daily_or_weekly(_pair))
        kept.clear();
    _preserved_visible_reload_base = _base_ready = !kept.empty();
    // With bars kept, a chart that was live stays so and goes on taking tails while the load runs.
    if (kept.empty()) {
        _live.withdraw();
        _live.gaps().clear();
    }
    _series.replace(std::move(kept));

    if (_day_files)
        _load_day_files_first(reason);
    else if (is_daily_or_weekly(_pair))
        _load_straight_from_server();
    else
        _load_chart_cache_first();
}

void PairSession::_join_pending_load() {
    trace_reload("request_load_join_pending", _pair, {{"state", state_name(_state)}});
    const QString status = text_or(_bootstrap.pending()->message, progress_text(_state));
    _live.mark_stream_pending();
    if (_has_shown_base())
        _panels.render_snapshot_to_all(_series.base_snapshot());
    _panels.set_live_status(status);
    if (_has_shown_base())
        _panels.hide_overlay(status);
    else
        _panels.show_overlay();
}

Bars PairSession::_bars_kept_on_screen() const {
    if (!_panels.has_nonblocking_reload_subscriber())
        return {};
    // The session's own bars come before the panel's view, which has to be converted first.
    if (!_series.empty())
        return _series.base_snapshot();
    // While the offset is unknown 0 is used, and the broker time equals the bar's own time.
    const int offset = _services.guard.storage_broker_offset_minutes().value_or(0);
    return _services.guard.sanitize_bar_series_for_chart(
        _pair.timeframe, bars_from_view(_panels.visible_reload_snapshot(), offset));
}

void PairSession::_load_day_files_first(LoadReason reason) {
    _bootstrap_seed_count = _day_files->bootstrap_count();
    _live.mark_stream_pending();
    _held_position.reset();

    // Stored days end yesterday, so they must not take the place of a live chart.
    if (_live.is_ready()) {
        // The empty seed leads to the waiting display, with the kept bars still in the series.
        _show_seed_or_wait(reason, {});
        _ask_server(SessionState::PreloadNeeded, {.message = BRIDGE_HISTORY_STATUS});
        return;
    }
    // The days are read and decoded elsewhere. The chart takes its place in the queue now, so that
    // charts are asked for in the order in which they load, but its request waits for the days.
    const std::uint64_t read = ++_seed_reads;
    // Set before the request is queued, so that a turn that comes before the days only notes its
    // position.
    _awaits_seed = true;
    // The job works on copies and on the shared store, never on the session, which may be gone
    // before the reading ends.
    _services.readers.run(
        &_answers,
        [store = _services.history_store, pair = _pair,
         count = _day_files->seed_count()](std::stop_token stop) -> Result<StoredDays> {
            if (stop.stop_requested())
                return fail("Chart loading has ended.");
            return DayFileHistory::read_seed_days(*store, pair, count);
        },
        [this, read, reason](Result<StoredDays> days) {
            // A newer load has raised the number, or retire has cleared the flag. The flag falls
            // here, ahead of start_bootstrap, which would otherwise just hold the place again.
            if (read != _seed_reads || !std::exchange(_awaits_seed, false))
                return;
            // A load that ended meanwhile has given its place back.
            if (!_bootstrap.pending())
                return;
            // Read again here when the reading failed, which reports it.
            _show_seed_or_wait(reason, _day_files->load_local_seed(
                                           days ? std::optional(std::move(*days)) : std::nullopt));
            // Sent only after the seed is in the series, because start_bootstrap decides about the
            // overlay by whether the series is empty.
            if (const std::optional<int> position = std::exchange(_held_position, std::nullopt))
                start_bootstrap(*position);
        });
    _ask_server(SessionState::PreloadNeeded, {.message = BRIDGE_HISTORY_STATUS});
}

void PairSession::_show_seed_or_wait(LoadReason reason, Bars seed) {
    trace_reload("request_load_phase1_seed", _pair,
                 {{"reason", reason_text(reason)}, {"seed", summarize_bars(seed)}});
    if (!seed.empty()) {
        // The series is about to hold stored days instead of bars kept from the screen, so the
        // server's answer may be joined to them.
        _preserved_visible_reload_base = false;
        const bool is_shown =
            _show_local_bars(std::move(seed), "Loading local history cache...",
                             "Refreshing today and bridge history from server...");
        trace_reload("request_load_phase1_local_render", _pair, {{"rendered", is_shown}});
        if (is_shown)
            return;
    }
    _show_awaiting_server(BRIDGE_HISTORY_STATUS);
}

void PairSession::_load_straight_from_server() {
    _bootstrap_seed_count = std::max(_zoom_aware_seed_count(), MIN_DAILY_SEED_COUNT);
    _await_preload(format_text("Loading latest {} bars from server...", _bootstrap_seed_count));
}

// Ends in one of four ways: a failed read ends the load, a seed that needs no catch-up goes live
// without asking the server, one that does need it asks for that, and a missing or undrawable seed
// asks for a full preload.
void PairSession::_load_chart_cache_first() {
    _bootstrap_seed_count = _zoom_aware_seed_count();
    _live.mark_stream_pending();
    Result<Bars> seed =
        _chart_cache.load_local_seed(_bootstrap_seed_count, _services.limits.min_local_usable_bars);
    if (!succeeded_or_traced("read chart cache", seed)) {
        _panels.hide_overlay();
        _end_without_bars(SessionState::PreloadFailed, "History load failed.");
        return;
    }

    if (!seed->empty()) {
        _state = SessionState::RenderLocal;
        if (_show_local_bars(std::move(*seed), "Loading local cache...",
                             "Checking local cache health...")) {
            if (auto catch_up = _chart_cache.plan_catch_up(_bootstrap_seed_count)) {
                _panels.set_live_status(catch_up->plan.message);
                _ask_server(catch_up->state, std::move(catch_up->plan));
            } else {
                _go_live();
            }
            return;
        }
        _chart_cache.discard_on_preload();
    }
    _await_preload(format_text("Loading fresh {} bars from server...", _bootstrap_seed_count));
}

bool PairSession::_show_local_bars(Bars bars, const QString& overlay_text, const QString& status) {
    _series.replace(std::move(bars));
    _panels.hide_overlay(overlay_text);
    _panels.set_live_status(status);
    // Bars that could not be rendered are dropped again, so that no later step takes them for the
    // shown base.
    _base_ready = _panels.render_snapshot_to_all(_series.base_snapshot());
    if (!_base_ready)
        _series.replace({});
    return _base_ready;
}

void PairSession::_await_preload(const QString& message) {
    _show_awaiting_server(message);
    _ask_server(SessionState::PreloadNeeded, {.message = message});
}

void PairSession::_show_awaiting_server(const QString& message) {
    _panels.show_overlay();
    // Should the preload fail, every panel goes live on the bars that were kept.
    if (_has_shown_base())
        _panels.render_to_empty_panels(_series.base_snapshot());
    _panels.set_live_status(message);
}

void PairSession::_ask_server(SessionState state, BootstrapPlan plan) {
    // The state comes first: if asking led straight into start_bootstrap, setting it afterwards
    // would overwrite Preloading with PreloadNeeded, and the answer would be ignored.
    _state = state;
    _bootstrap.ask(std::move(plan));
}

// False says that nothing is pending and the place is not needed. True also covers a failed send,
// which on_bootstrap_failed has dealt with by then.
bool PairSession::start_bootstrap(int position) {
    if (!_bootstrap.pending()) {
        trace_reload("start_bootstrap_release_bad_mode", _pair, {{"state", state_name(_state)}});
        return false;
    }
    // The place is kept without sending; the end of the reading calls this again with the held
    // position.
    if (_awaits_seed) {
        _bootstrap.hold_place();
        _held_position = position;
        return true;
    }
    const BootstrapPlan plan = *_bootstrap.pending();
    _panels.set_live_status(format_text("{} Queued {}...", plan.message, position));
    const bool is_preload = plan.mode == HistoryMode::Preload;
    _state = is_preload ? SessionState::Preloading : SessionState::Recovering;
    // The overlay is for a preload with nothing to look at; bars already in the series stay
    // visible while the request runs.
    if (is_preload && _series.empty())
        _panels.show_overlay();
    else
        _panels.hide_overlay(plan.message);

    // Taken before sending, so that the day files later get the time of the asking and not that of
    // the arrival.
    _asked_at = _services.guard.broker_time_seconds();
    // A request that cannot be sent takes the same path as one that the server fails; the empty
    // message yields the default text.
    if (!_bootstrap.send(_bootstrap_seed_count))
        on_bootstrap_failed({});
    return true;
}

// An answer counts only in the state that start_bootstrap set for its mode, and only if it matches
// the request. While a newer preload is still queued the state is PreloadNeeded, so a late answer
// to the one before is ignored.
void PairSession::on_history_batch(const HistoryBatchResponse& answer) {
    if (answer.mode == HistoryMode::Recover) {
        if (_state == SessionState::Recovering && _bootstrap.matches_remote_payload(answer))
            _on_recover_batch(answer);
    } else if (_state != SessionState::Preloading) {
        trace_reload("preload_ignored_state", _pair, {{"state", state_name(_state)}});
    } else if (!_bootstrap.matches_remote_payload(answer)) {
        trace_reload("preload_ignored_request", _pair, {{"request_id", answer.request_id}});
    } else {
        _on_preload_response(answer);
    }
}

void PairSession::_on_preload_response(const HistoryBatchResponse& answer) {
    trace_reload("preload_received", _pair, {{"bars", summarize_bars(answer.bars)}});
    const Bars bars = _history_from_server(answer.bars, "dp-preload");
    trace_reload("preload_cleaned", _pair, {{"bars", summarize_bars(bars)}});
    // Checked after the guard, so an answer whose bars were all rejected fails like an empty one.
    if (bars.empty()) {
        on_bootstrap_failed("No history data returned from server.");
        return;
    }

    if (_day_files) {
        // Only stored days that this load has put in the series are joined: if they begin at
        // 36000, shown_from is 36000, while bars merely kept from the screen give 0.
        const bool joins_shown_bars = !_series.empty() && !_preserved_visible_reload_base;
        const EpochSeconds shown_from =
            joins_shown_bars ? _series.base_snapshot().front().identity() : 0;
        _series.replace(_day_files->prepare_initial_snapshot(bars, _asked_at, shown_from));
    } else {
        _series.replace(newest_bars(bars, static_cast<std::size_t>(_bootstrap_seed_count)));
    }
    // The base was replaced as a whole, so gaps noted against the old bars no longer apply.
    _live.gaps().clear();
    _base_ready = _panels.render_snapshot_to_all(_series.base_snapshot());
    trace_reload(_day_files ? "preload_phase1_rendered" : "preload_rendered", _pair,
                 {{"rendered", _base_ready}, {"bars", summarize_bars(_series.base_snapshot())}});
    if (!_base_ready) {
        _panels.show_overlay();
        _end_without_bars(SessionState::PreloadRenderFailed,
                          "History render failed. Reload to retry.");
        return;
    }
    // Written only once the chart has taken the bars, so a preload that could not be rendered is
    // not cached.
    if (!_day_files)
        _chart_cache.store_preload(_series.base_snapshot());
    _services.diagnostics.mark_chart_snapshot_arrived(_pair);
    _go_live();
}

void PairSession::_on_recover_batch(const HistoryBatchResponse& answer) {
    Bars bars = _history_from_server(answer.bars, "dp-recover");
    // An empty answer closes the gap as well; left in recovery, it would be opened again by the
    // next failure.
    _live.gaps().on_recovered();
    if (!bars.empty()) {
        // From here on these are the bars that the merge returned, and both the storing and the
        // panel update go by them.
        bars = _series.merge_recovered(std::move(bars));
        if (_day_files)
            _day_files->persist_historical_bars(bars, _asked_at);
        else
            _chart_cache.store(bars);
    }
    _go_live();
    // If the first of these bars is at 600 and the series ends at 900, the panels get everything
    // from 600 to 900, not just the recovered part.
    if (!bars.empty())
        _live.apply_from(bars.front().identity());
}

void PairSession::on_bootstrap_failed(const QString& message) {
    trace_reload("bootstrap_failed", _pair, {{"state", state_name(_state)}, {"error", message}});
    // A failure that arrives when nothing is awaited changes nothing.
    if (!_awaits_server())
        return;
    _retry_live_gap_later();
    // A recovery that still waited for its place may be ended by an earlier request's failure.
    const bool is_recovery =
        _state == SessionState::Recovering || _state == SessionState::RecoverNeeded;
    // Shown bars survive a failed recovery, and also a failed preload if a panel reloads without
    // blocking. In all other cases the chart is emptied.
    if (!_has_shown_base() || !(is_recovery || _panels.has_nonblocking_reload_subscriber())) {
        _panels.hide_overlay();
        _end_without_bars(SessionState::PreloadFailed,
                          text_or(message.trimmed(), "History load failed."));
        return;
    }
    // Bars that were not live end somewhere in the past, perhaps half-formed. A cached seed that
    // left out stale bars for a repair has a hole from the first of them on.
    if (!_live.is_ready()) {
        // Both may be noted because the older start wins: with the last bar at 900 and the first
        // to repair at 600, the gap starts at 600.
        _live.gaps().note({.last_known = _series.base_snapshot().back()});
        if (const auto first = _chart_cache.take_first_to_repair())
            _live.gaps().note({.last_known = *first});
    }
    _go_live();
}

// Leaves the state and the bars as they are. A failure that comes in late is therefore still
// handled, since _awaits_server looks at the state too.
void PairSession::_on_bootstrap_timed_out() {
    _retry_live_gap_later();
    _panels.hide_overlay();
    _panels.set_live_status("Server bootstrap timed out. Reload to retry.");
    _panels.set_reload_guard(false);
}

void PairSession::on_reset_required() {
    _base_ready = false;
    _live.withdraw();
    _live.mark_stream_pending();
    _bootstrap_seed_count = _zoom_aware_seed_count();
    const QString message =
        format_text("Recovery window exceeded. Loading fresh {} bars...", _bootstrap_seed_count);
    _panels.set_live_status(message);
    // The current state is passed on unchanged; start_bootstrap sets the one that fits the plan's
    // mode when it sends.
    _ask_server(_state, {.message = message});
}

void PairSession::on_live_tail(const Bars& tail) {
    Bars bars = _services.guard.sanitize_bar_series_for_chart(_pair.timeframe, tail);
    // Tails that come before the chart is live are dropped, not kept for later.
    if (bars.empty() || !_live.is_ready()) {
        trace_reload("live_tail_ignored", _pair,
                     {{"state", state_name(_state)},
                      {"live_ready", _live.is_ready()},
                      {"base_ready", _base_ready},
                      {"bars", summarize_bars(bars)}});
        return;
    }
    bars = label_live_bars(
        std::move(bars), [this](const CandlePayload& bar) { return _chart_cache.is_mature(bar); });
    _services.weekends.note_bars(_pair, bars);
    if (!_day_files)
        _chart_cache.store(bars);
    _live.take_tail(bars, std::ssize(tail) >= LIVE_TAIL_LIMIT);
    // Comes last, since take_tail may just have noted the gap to ask for.
    _maybe_request_live_gap_recover();
}

// A gap waits while another request is pending, so that it does not displace that plan. It stays
// open, and a later tail or the retry timer comes back to it.
void PairSession::_maybe_request_live_gap_recover() {
    if (!_live.is_ready() || _bootstrap.pending())
        return;
    const auto gap = _live.gaps().take_due(_services.clock.monotonic());
    if (!gap)
        return;
    const QString message =
        format_text("Recovering {} missed live candle(s) from server...", gap->count);
    _panels.set_live_status(message);
    trace_reload("live_gap_recover_requested", _pair,
                 {{"local_latest", gap->last_known.identity()},
                  {"next_incoming", gap->next_incoming},
                  {"gap_bars", gap->count},
                  {"baseline_broker", gap->last_known.identity()}});
    // With 60 second bars, a last known bar at 600 and the next at 840, the count is 240 / 60 = 4:
    // three missing bars and the last known one, from which the request starts.
    _ask_server(SessionState::RecoverNeeded,
                {HistoryMode::Recover, message, gap->last_known.time, gap->last_known.identity()});
}

// Not only with the next tail: a feed that has no history of a long bar is silent until the next.
void PairSession::_retry_live_gap_later() {
    // Put back first, or the timer would find no open gap.
    _live.gaps().on_recovery_failed();
    // The delay equals the guard, so take_due no longer refuses the same gap: asked at 5 s and
    // failed at 7 s, it is tried again at 17 s, 12 s after the asking.
    _gap_retry.start(LiveGapWatch::REPEAT_GUARD, [this] { _maybe_request_live_gap_recover(); });
}

void PairSession::_go_live() {
    // Without panels nothing goes live, but the request is still finished; left pending, it would
    // make the next load join it instead of starting.
    if (!_panels.has_subscribers()) {
        _bootstrap.finish();
        return;
    }
    _state = SessionState::Live;
    _preserved_visible_reload_base = false;
    _panels.hide_overlay();
    // Seeds the feed from the series, so the base has to be in place by now.
    _live.promote_live_ready();
    _panels.set_reload_guard(false);
    _bootstrap.finish();
}

// Bars, flags and readiness go together, so that no tail is taken on top of an emptied chart and
// the next request_load starts afresh.
void PairSession::_end_without_bars(SessionState state, const QString& status) {
    _state = state;
    _base_ready = _preserved_visible_reload_base = false;
    _series.replace({});
    _live.withdraw();
    _panels.set_live_status(status);
    _panels.set_reload_guard(false);
    _bootstrap.finish();
}

// Day files can supply older bars while the preload is still outstanding, whereas the other routes
// have to be live first. During a recovery both are refused.
bool PairSession::can_serve_older_bars() const {
    const bool is_preloading =
        _state == SessionState::PreloadNeeded || _state == SessionState::Preloading;
    return _has_shown_base() && (_state == SessionState::Live || (_day_files && is_preloading));
}

void PairSession::on_history_before(HistoryPageResponse answer) {
    // Checked before the bars are moved out and noted for the weekends, so that an answer nobody
    // awaits leaves no trace.
    if (!_older_history.awaits(answer))
        return;
    answer.bars = _history_from_server(std::move(answer.bars), "dp-older");
    _older_history.on_history_before(answer);
}

void PairSession::retire() {
    // Makes a reading that is still under way drop its days when it ends.
    _awaits_seed = false;
    _held_position.reset();
    _panels.clear();
    _live.withdraw();
    _bootstrap.abandon();
    _older_history.abandon();
}

bool PairSession::_awaits_server() const {
    return _bootstrap.pending() || _state == SessionState::Preloading ||
           _state == SessionState::Recovering;
}

int PairSession::_zoom_aware_seed_count() const {
    return zoom_aware_seed_count(_services.settings.get(setting::CHART_DEFAULT_ZOOM),
                                 _services.settings.get(setting::CHART_RIGHT_MARGIN_BARS),
                                 _services.limits.seed_count);
}

// Preloads, recoveries and older pages all pass through here. The weekends are told only of bars
// that the guard has let through.
Bars PairSession::_history_from_server(Bars bars, const QString& source) {
    bars = _services.guard.sanitize_bar_series_for_chart(_pair.timeframe, std::move(bars));
    _services.weekends.note_bars(_pair, bars);
    return history_confirmed_bars(std::move(bars), source);
}

std::unique_ptr<OlderBarsSource> PairSession::_make_older_bars_source() {
    if (_day_files)
        return std::make_unique<DayPageSource>(*_day_files);
    // The count is worked out when the source asks for it, so a changed zoom setting takes effect
    // without a new source.
    return std::make_unique<CachePageSource>(
        _chart_cache, _series, timeframe_seconds(_pair.timeframe), [this](int requested) {
            return lazy_request_count(requested, _zoom_aware_seed_count(),
                                      _services.limits.lazy_page_size);
        });
}

} // namespace morvane
