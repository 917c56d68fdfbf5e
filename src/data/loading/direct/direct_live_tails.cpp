/*
 * Cleans and sorts a pair's live bars, drops those that are too old, stores the rest and pushes
 * them to the panels that accept live packets. The newest bar is then announced as a price. Two
 * maps hold what is remembered for each pair between calls: the newest live time, which decides
 * what is too old, and the last quote, which keeps an unchanged one from being sent again.
 */
#include "data/loading/direct/direct_live_tails.h"

#include "data/loading/chart_diagnostics.h"
#include "data/loading/direct/stored_candles.h"
#include "data/loading/loading_events.h"
#include "data/loading/panel_slots.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/rules/series_policy.h"
#include "data/settings/setting_keys.h"

#include <algorithm>

namespace morvane {

DirectLiveTails::DirectLiveTails(const LoaderTools& tools, StoredCandles& stored)
    : _tools(tools), _stored(stored) {}

void DirectLiveTails::apply_live_tail_bars(const PairKey& pair, Bars bars) {
    std::erase_if(bars, [](const auto& bar) { return bar.time <= 0 || !bar.has_finite_prices(); });
    if (bars.empty())
        return;
    // The later steps take `bars.back()` as the newest bar. The sort is stable, so of two bars
    // with the same time the one that arrived later stays behind the other.
    std::ranges::stable_sort(bars, {}, &CandlePayload::time);
    _tools.diagnostics.mark_chart_live_update(pair);

    std::vector<int> targets = _tools.slots.slots_showing(pair);
    std::erase_if(targets, [&](int slot) {
        return !_tools.slots.view(slot) || !_tools.slots.panel(slot)->accepts_live_feed_packets();
    });
    // With no panel to feed, the newest bar is still announced, but nothing is stored and the
    // newest live time stays as it was.
    if (targets.empty()) {
        _announce(pair, bars.back());
        return;
    }

    const int length = timeframe_seconds(pair.timeframe);
    const EpochSeconds now = _tools.guard.trusted_now_seconds(bars.back());
    const EpochSeconds future_cutoff = now + future_grace_seconds(length);
    _drop_stale_bars(pair, bars, future_cutoff);
    if (bars.empty())
        return;
    // Overwrites whatever the feed set in these two fields, and does so before the bars are
    // stored, so the store and the panels get the same marks.
    for (CandlePayload& bar : bars) {
        bar.confirmed = is_mature_at(bar.time, length, now);
        bar.source = *bar.confirmed ? "live_recovery" : "live";
    }
    _stored.upsert(pair, bars);

    for (const int slot : targets) {
        LoadablePanel& panel = *_tools.slots.panel(slot);
        _repair_future_candle(pair, panel, bars, future_cutoff);
        panel.apply_live_tail_updates(bars);
        show_live_bar(panel, pair, bars.back());
    }
    _announce(pair, bars.back());
}

// Needs sorted bars and at least one of them. Bars up to two lengths behind the newest earlier one
// are kept, since they may still be corrected: with one-minute bars and a newest time of 6000, a
// bar at 5880 stays and one at 5820 goes. The limit is taken before this batch raises the newest
// time, so a batch is never measured against itself.
void DirectLiveTails::_drop_stale_bars(const PairKey& pair, Bars& bars,
                                       EpochSeconds future_cutoff) {
    EpochSeconds& newest = _newest_live_time[pair];
    // A remembered time too far in the future would make every real bar look stale, so it is
    // forgotten. A pair seen for the first time starts at 0 too, and then nothing is dropped.
    if (newest > future_cutoff)
        newest = 0;
    const EpochSeconds oldest_wanted = newest - 2 * timeframe_seconds(pair.timeframe);
    newest = std::max(newest, bars.back().time);
    std::erase_if(bars, [&](const CandlePayload& bar) { return bar.time < oldest_wanted; });
}

// Acts only if the panel's last candle lies beyond the cutoff. The stored bars after the cutoff
// are deleted before the series is read back, or the same candle would return with it. If nothing
// is left after the merge, the panel keeps what it shows.
void DirectLiveTails::_repair_future_candle(const PairKey& pair, LoadablePanel& panel,
                                            const Bars& live, EpochSeconds future_cutoff) {
    const auto last = panel.loadable_view()->last_candle();
    if (!last || last->time <= future_cutoff)
        return;
    _stored.delete_bars_after(pair, future_cutoff);
    const Bars rebuilt = _tools.guard.sanitize_bar_series_for_chart(
        pair.timeframe, merge_series(_stored.recent_bars(pair, INITIAL_STREAM_LOAD_CANDLES), live));
    if (!rebuilt.empty())
        panel.set_bars(newest_bars(rebuilt, INITIAL_STREAM_LOAD_CANDLES));
}

// The quote goes out only when it differs from the pair's last one, but the live price goes out on
// every call.
void DirectLiveTails::_announce(const PairKey& pair, const CandlePayload& latest) {
    const auto last = _last_quote.find(pair);
    if (last == _last_quote.end() || !same_trade_quote(last->second, latest)) {
        _last_quote.insert_or_assign(pair, latest);
        Q_EMIT _tools.events.demo_quote(pair, latest);
    }
    Q_EMIT _tools.events.live_price(display_symbol_from_full(pair.symbol), latest);
}

} // namespace morvane
