// The open panels as chart loading sees them, and the marks that it keeps for each slot.
#pragma once

#include "data/loading/loadable_panel.h"
#include "data/market/pair_key.h"

#include <set>
#include <utility>
#include <vector>

namespace morvane {

class ChartFeed;
class LoadingHost;

// The full symbol and the timeframe that a panel's selectors show.
PairKey pair_of(const LoadablePanel& panel);
bool panel_has_visible_chart_data(LoadablePanel& panel);
int panel_rendered_candle_count(LoadablePanel& panel);

// The badge shows the message and refuses live values.
void show_live_status(LoadablePanel& panel, const QString& message);
// The badge waits for live values and takes them.
void arm_live_feed(LoadablePanel& panel);
// Hands the newest bar to the badge and the countdown.
void show_live_bar(LoadablePanel& panel, const PairKey& pair, const CandlePayload& bar);
void set_reload_guard(LoadablePanel& panel, bool busy);

// The queues that keep a slot's Reload Data button disabled while the slot stands in them.
enum class SlotQueue { BodyAttach, InitialLoad };

class PanelSlots {
public:
    PanelSlots(LoadingHost& host, ChartFeed& feed);

    int count() const;
    // Null for a slot that is not open, and the view also for a panel without a chart body.
    LoadablePanel* panel(int slot) const;
    LoadableView* view(int slot) const;
    // Not valid for a slot that is not open or has no symbol.
    PairKey pair(int slot) const;
    // Whichever exchange the pair's symbol names.
    std::vector<int> slots_showing(const PairKey& pair) const;

    // How the feed knows the slot's chart.
    static int chart_id(int slot) { return slot + 1; }
    void update_stream_targets();

    void set_queued(int slot, SlotQueue queue, bool is_queued);
    bool panel_reload_guard_busy(int slot) const;
    void sync_panel_reload_guard_state(int slot);

    // A marked slot's next render ignores its saved view state.
    void skip_saved_view_once(int slot) { _skipping_saved_view.insert(slot); }
    bool skips_saved_view(int slot) const { return _skipping_saved_view.contains(slot); }
    void clear_saved_view_mark(int slot) { _skipping_saved_view.erase(slot); }

    void forget_marks();

private:
    LoadingHost& _host;
    ChartFeed& _feed;
    std::set<std::pair<int, SlotQueue>> _queued;
    std::set<int> _skipping_saved_view;
};

} // namespace morvane
