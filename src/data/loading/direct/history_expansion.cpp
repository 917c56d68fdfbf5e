/*
 * Deepens a drawn chart in timed steps: each step reads a page of stored bars older than the first
 * one drawn, prepends it and arms the next step while the store reports more. When the store
 * yields no page, a connected feed is asked once for everything still lacking, and the chain ends
 * there. A chart at full depth, or one that neither store nor feed can extend, gets a repair: a
 * delayed sync request that covers the whole drawn range. Expansion and repair have separate
 * timers per slot, and clear() stops both.
 */
#include "data/loading/direct/history_expansion.h"

#include "base/core/text.h"
#include "data/feeds/chart_feed.h"
#include "data/loading/direct/fallback_lazy_queue.h"
#include "data/loading/direct/stored_candles.h"
#include "data/loading/direct/sync_requests.h"
#include "data/loading/panel_slots.h"
#include "data/settings/settings.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr int LOCAL_FIRST_LAZY_PAGE_CANDLES = 300;
constexpr int REPAIR_MARGIN_BARS = 120;
constexpr Millis FIRST_STEP_DELAY = 30ms;
constexpr Millis NEXT_STEP_DELAY = 20ms;
constexpr Millis REPAIR_DELAY = 80ms;

int within_chart_limits(int count) {
    return std::clamp(count, INITIAL_STREAM_LOAD_CANDLES, MAX_CHART_LOAD_CANDLES);
}

} // namespace

HistoryExpansion::HistoryExpansion(const LoaderTools& tools, StoredCandles& stored,
                                   FallbackLazyQueue& pages, SyncRequests& syncs)
    : _tools(tools),
      _stored(stored),
      _pages(pages),
      _syncs(syncs),
      _expansions(tools.scheduler),
      _repairs(tools.scheduler) {}

void HistoryExpansion::schedule_panel_history_expand(int slot) {
    const int target = within_chart_limits(_tools.settings.get_chart_load_candles());
    // The target is fixed here for the whole chain, while view, pair and first bar are looked up
    // anew in each step, as the panel can change during a delay. The run number only goes into the
    // ids, which keeps the pages of successive expansions of one slot apart.
    _expansions.start(slot, FIRST_STEP_DELAY, [this, slot, run = ++_last_run, target] {
        _run_panel_history_expand(slot, run, target);
    });
}

void HistoryExpansion::clear() {
    _expansions.stop_all();
    _repairs.stop_all();
}

void HistoryExpansion::_run_panel_history_expand(int slot, int run, int target) {
    LoadableView* view = _tools.slots.view(slot);
    if (!view || view->candle_count() == 0)
        return;
    // With a target of 1000 and 500 bars drawn, 500 are missing: this step reads at most 300, and
    // the next asks for the other 200 if all of those were added.
    const int missing = target - view->candle_count();
    if (missing <= 0) {
        _schedule_panel_startup_repair(slot);
        return;
    }

    const PairKey pair = _tools.slots.pair(slot);
    const EpochSeconds first_time = view->first_candle_time();
    const BarPage page = _stored.get_cached_history_before(
        pair, first_time, std::min(missing, LOCAL_FIRST_LAZY_PAGE_CANDLES));
    if (!page.bars.empty()) {
        view->prepend_candles(page.bars, format_text("startup_expand_local_{}_{}", slot, run),
                              page.has_more);
        if (page.has_more && !view->is_in_replay()) {
            _expansions.start(slot, NEXT_STEP_DELAY, [this, slot, run, target] {
                _run_panel_history_expand(slot, run, target);
            });
        }
    } else if (_tools.feed.get_stats().connected) {
        // The feed gets the full missing count, not the 300 of a local page, since no further step
        // follows this request.
        _pages.send_unasked({slot, pair, first_time, missing,
                             format_text("startup_expand_remote_{}_{}", slot, run)});
    } else {
        _schedule_panel_startup_repair(slot);
    }
}

void HistoryExpansion::_schedule_panel_startup_repair(int slot) {
    _repairs.start(slot, REPAIR_DELAY, [this, slot] { _run_panel_startup_repair(slot); });
}

void HistoryExpansion::_run_panel_startup_repair(int slot) {
    const LoadableView* view = _tools.slots.view(slot);
    if (!view || view->candle_count() == 0 || !_tools.feed.get_stats().connected)
        return;
    const PairKey pair = _tools.slots.pair(slot);
    // Starts two bars before the first one drawn, so 120 seconds earlier for one-minute bars, but
    // never below zero. The limit is clamped again after the margin is added, or a chart already
    // at the maximum would ask for 120 bars too many.
    const EpochSeconds from = view->first_candle_time() - 2 * timeframe_seconds(pair.timeframe);
    const int wanted = within_chart_limits(view->candle_count());
    _syncs.send(pair, std::max<EpochSeconds>(from, 0), 0,
                {.limit = within_chart_limits(wanted + REPAIR_MARGIN_BARS)});
}

} // namespace morvane
