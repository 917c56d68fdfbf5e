// The panels that are bound to one pair, and what all of them show while it loads.
#pragma once

#include "data/loading/load_request.h"
#include "data/loading/loadable_panel.h"
#include "data/market/pair_key.h"

#include <vector>

namespace morvane {

class PanelRenderer;

class SessionPanels {
public:
    SessionPanels(PairKey pair, PanelRenderer& renderer);

    // Replaces the slot's earlier binding, and makes every bound panel busy.
    void bind_panel(int slot, LoadablePanel& panel, bool reset_view, LoadReason reason);
    void remove_panel(int slot);
    void clear() { _subscribers.clear(); }

    bool has_subscribers() const;
    std::vector<int> bound_slots() const;
    // Null for a slot that is not bound or whose panel is gone.
    LoadablePanel* panel_for_idx(int slot) const;

    bool render_snapshot_to_panel(int slot, const Bars& bars);
    // True, and the reload guard lifted, when at least one panel shows the bars.
    bool render_snapshot_to_all(const Bars& bars);
    void render_to_empty_panels(const Bars& bars);
    void apply_live_tail(const Bars& bars);

    void show_overlay();
    void hide_overlay(const QString& message = {});
    void set_live_status(const QString& message);
    void accept_live_status();
    void set_reload_guard(bool busy);

    // A panel that is being reloaded while it shows bars keeps them on screen, uncovered.
    bool has_nonblocking_reload_subscriber() const;
    // The candles of the first such panel.
    Bars visible_reload_snapshot() const;

private:
    struct Subscriber {
        int slot;
        PanelRef panel;
        bool reset_view;
        LoadReason last_reason;

        bool is_in_nonblocking_reload() const;
    };

    template <class Action>
    void _for_each_panel(Action action) const;

    PairKey _pair;
    PanelRenderer& _renderer;
    std::vector<Subscriber> _subscribers;
};

} // namespace morvane
