/*
 * Translates between slot numbers, panels and pairs, and keeps the marks that loading sets per
 * slot. Panels are looked up through the host on each call and never stored, so a closed slot
 * gives null or an invalid pair instead of a dangling pointer. The free functions pass a panel its
 * own symbol and timeframe, so that status and guard calls name the pair its selectors show.
 */
#include "data/loading/panel_slots.h"

#include "data/feeds/chart_feed.h"
#include "data/loading/loading_host.h"

namespace morvane {

PairKey pair_of(const LoadablePanel& panel) {
    return {full_symbol(panel.symbol()), panel.timeframe()};
}

bool panel_has_visible_chart_data(LoadablePanel& panel) {
    return panel_rendered_candle_count(panel) > 0;
}

// Counts the whole stored series, so a replay that shows fewer bars does not lower it.
int panel_rendered_candle_count(LoadablePanel& panel) {
    const LoadableView* view = panel.loadable_view();
    return view ? view->candle_count() : 0;
}

void show_live_status(LoadablePanel& panel, const QString& message) {
    panel.reset_live_feed_status(panel.symbol(), panel.timeframe(), AcceptLive::No, message);
}

void arm_live_feed(LoadablePanel& panel) {
    panel.reset_live_feed_status(panel.symbol(), panel.timeframe(), AcceptLive::Yes,
                                 "waiting for first live pack...");
}

// The panel is given the bare symbol, as its selectors normally show it, although the pair holds
// the full one.
void show_live_bar(LoadablePanel& panel, const PairKey& pair, const CandlePayload& bar) {
    const QString symbol = display_symbol_from_full(pair.symbol);
    panel.set_live_feed_status(symbol, pair.timeframe, bar);
    panel.seed_live_countdown(symbol, pair.timeframe, bar);
}

void set_reload_guard(LoadablePanel& panel, bool busy) {
    panel.set_reload_in_progress(busy, panel.symbol(), panel.timeframe());
}

PanelSlots::PanelSlots(LoadingHost& host, ChartFeed& feed) : _host(host), _feed(feed) {}

int PanelSlots::count() const {
    return _host.panel_count();
}

// The count is asked anew each time. A slot number that was kept while panels closed may now be
// out of range, or stand for another panel.
LoadablePanel* PanelSlots::panel(int slot) const {
    return slot >= 0 && slot < count() ? &_host.panel_at(slot) : nullptr;
}

LoadableView* PanelSlots::view(int slot) const {
    LoadablePanel* open = panel(slot);
    return open ? open->loadable_view() : nullptr;
}

PairKey PanelSlots::pair(int slot) const {
    const LoadablePanel* open = panel(slot);
    return open ? pair_of(*open) : PairKey();
}

// Both symbols are reduced to their display form before they are compared, while the timeframe has
// to match exactly.
std::vector<int> PanelSlots::slots_showing(const PairKey& wanted) const {
    const QString symbol = display_symbol_from_full(wanted.symbol);
    std::vector<int> showing;
    for (int slot = 0; slot < count(); ++slot) {
        const PairKey shown = pair(slot);
        if (shown.timeframe == wanted.timeframe && display_symbol_from_full(shown.symbol) == symbol)
            showing.push_back(slot);
    }
    return showing;
}

// Hands the feed one complete map, with slot 0 under chart id 1, and leaves out slots without a
// valid pair. Nothing here watches the panels, so call it after their pairs change.
void PanelSlots::update_stream_targets() {
    LiveChartTargets targets;
    for (int slot = 0; slot < count(); ++slot) {
        if (const PairKey shown = pair(slot); shown.is_valid())
            targets[chart_id(slot)] = shown;
    }
    _feed.set_live_chart_targets(targets);
}

// Queuing a slot twice leaves one entry, which a single removal clears. The button does not change
// until sync_panel_reload_guard_state runs.
void PanelSlots::set_queued(int slot, SlotQueue queue, bool is_queued) {
    if (is_queued)
        _queued.emplace(slot, queue);
    else
        _queued.erase({slot, queue});
}

// Either queue is enough, so a slot that moves from BodyAttach to InitialLoad stays busy if it is
// entered in the second before it leaves the first.
bool PanelSlots::panel_reload_guard_busy(int slot) const {
    return _queued.contains({slot, SlotQueue::BodyAttach}) ||
           _queued.contains({slot, SlotQueue::InitialLoad});
}

void PanelSlots::sync_panel_reload_guard_state(int slot) {
    if (LoadablePanel* open = panel(slot))
        set_reload_guard(*open, panel_reload_guard_busy(slot));
}

void PanelSlots::forget_marks() {
    _queued.clear();
    _skipping_saved_view.clear();
}

} // namespace morvane
