/*
 * Turns live tails into chart updates, demo quotes and price events, and binds the feed's stream
 * for one pair. Tails are merged into the shared series first, and what the panels get is read
 * back from there. The readiness flag decides whether the stream is opened with a seed or left
 * pending, so promote_live_ready must run before sync_stream_binding can open it. take_tail does
 * not check the flag or look for an empty tail, so its caller must.
 */
#include "data/loading/session/live_follower.h"

#include "data/feeds/chart_feed.h"
#include "data/loading/chart_diagnostics.h"
#include "data/loading/loading_events.h"
#include "data/loading/reload_trace.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/session/session_panels.h"
#include "data/loading/session/session_series.h"

#include <algorithm>

namespace morvane {
namespace {

// The feed sends its seed back as a live tail, so an old close in it would fire alerts and move
// demo trades.
bool may_seed_the_feed(const CandlePayload& bar) {
    return bar.source != u"history-file-cache" && bar.source != VISIBLE_RELOAD_SOURCE;
}

} // namespace

LiveFollower::LiveFollower(PairKey pair, SessionSeries& series, SessionPanels& panels,
                           ChartFeed& feed, LoadingEvents& events, ChartDiagnostics& diagnostics)
    : _pair(std::move(pair)),
      _series(series),
      _panels(panels),
      _feed(feed),
      _events(events),
      _diagnostics(diagnostics) {}

void LiveFollower::promote_live_ready() {
    _is_ready = true;
    // Forgotten, so that the next tail reaches the panels even if its window equals the last one
    // applied.
    _last_applied_window.clear();
    _panels.accept_live_status();
    sync_stream_binding();
}

void LiveFollower::withdraw() {
    _is_ready = false;
    _last_applied_window.clear();
}

void LiveFollower::mark_stream_pending() {
    _feed.mark_stream_pending(_pair);
}

void LiveFollower::sync_stream_binding() {
    if (!_is_ready) {
        mark_stream_pending();
        return;
    }
    const Bars window = _series.live_window();
    // Searched from the newest bar back, so the seed is the unbroken run after the last unfit bar:
    // of history-file-cache, live, live only the two live bars are sent.
    const auto first_fit = std::find_if_not(window.rbegin(), window.rend(), may_seed_the_feed);
    if (const Bars seed(first_fit.base(), window.end()); !seed.empty())
        _feed.seed_chart_tail(_pair, seed);
    _feed.mark_stream_ready(_pair);
}

void LiveFollower::take_tail(const Bars& bars, bool is_full_tail) {
    // Looked for before the merge, which would make the tail's own bars the newest known.
    if (!_series.empty()) {
        const int length = timeframe_seconds(_pair.timeframe);
        if (const auto gap =
                find_live_gap(_series.base_snapshot().back(), bars, length, is_full_tail))
            _gaps.note(*gap);
    }
    _series.merge_live(bars);

    if (!_last_pushed_quote || !same_trade_quote(*_last_pushed_quote, bars.back())) {
        _last_pushed_quote = bars.back();
        Q_EMIT _events.demo_quote(_pair, bars.back());
    }

    const Bars window = _series.live_window();
    if (window.empty() || same_live_window(window, _last_applied_window)) {
        trace_reload("live_tail_duplicate_signature", _pair);
        return;
    }
    _last_applied_window = window;
    trace_reload("live_tail_apply", _pair, {{"bars", summarize_bars(window)}});
    _apply(window);
}

// Needs a base that ascends by identity. When every bar is older nothing is sent, since _apply
// reads the last bar and must not get an empty batch.
void LiveFollower::apply_from(EpochSeconds identity) {
    const Bars& base = _series.base_snapshot();
    const auto first = std::ranges::lower_bound(base, identity, {}, &CandlePayload::identity);
    if (first != base.end())
        _apply(Bars(first, base.end()));
}

void LiveFollower::_apply(const Bars& bars) {
    _diagnostics.mark_chart_live_update(_pair);
    _panels.apply_live_tail(bars);
    Q_EMIT _events.live_price(display_symbol_from_full(_pair.symbol), bars.back());
}

Bars label_live_bars(Bars bars, const std::function<bool(const CandlePayload&)>& is_mature) {
    for (CandlePayload& bar : bars) {
        // A confirmation once given stays; is_mature can only add one.
        bar.confirmed = bar.confirmed.value_or(false) || is_mature(bar);
        if (bar.source.isEmpty())
            bar.source = *bar.confirmed ? "dp-recovery" : "dp-live-tail";
    }
    return bars;
}

} // namespace morvane
