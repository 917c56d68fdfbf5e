/*
 * Keeps the list of slots bound to one pair and passes bars, loading texts and busy flags on to
 * their panels. Binding marks the panels busy; a snapshot that at least one of them shows, or a
 * live tail, lifts that again. A binding outlives its panel, so each use looks the panel up afresh
 * and skips it when it is gone. Calls that may throw while drawing run guarded, so that one
 * failing panel does not stop the loop over the others.
 */
#include "data/loading/session/session_panels.h"

#include "base/core/guarded_call.h"
#include "data/loading/panel_renderer.h"
#include "data/loading/panel_slots.h"
#include "data/loading/reload_trace.h"

#include <algorithm>

namespace morvane {

// Worked out anew on each call, so the answer changes once a reloading panel gains or loses its
// visible bars.
bool SessionPanels::Subscriber::is_in_nonblocking_reload() const {
    LoadablePanel* shown = panel.get();
    return shown && last_reason == LoadReason::Reload && panel_has_visible_chart_data(*shown);
}

// Goes by a copy of the slots, because a panel's handlers may bind or remove panels.
template <class Action>
void SessionPanels::_for_each_panel(Action action) const {
    // Each slot is looked up again just before its turn: one removed by an earlier handler is
    // skipped, and one bound meanwhile is not visited.
    for (const int slot : bound_slots()) {
        if (LoadablePanel* panel = panel_for_idx(slot))
            action(slot, *panel);
    }
}

SessionPanels::SessionPanels(PairKey pair, PanelRenderer& renderer)
    : _pair(std::move(pair)), _renderer(renderer) {}

void SessionPanels::bind_panel(int slot, LoadablePanel& panel, bool reset_view, LoadReason reason) {
    const Subscriber subscriber{slot, PanelRef(panel), reset_view, reason};
    // A slot that is bound again keeps its place in the list, and that order decides which panel
    // `visible_reload_snapshot` picks.
    const auto bound = std::ranges::find(_subscribers, slot, &Subscriber::slot);
    if (bound != _subscribers.end())
        *bound = subscriber;
    else
        _subscribers.push_back(subscriber);
    set_reload_guard(true);
}

void SessionPanels::remove_panel(int slot) {
    std::erase_if(_subscribers, [&](const Subscriber& bound) { return bound.slot == slot; });
}

// A binding whose panel is gone does not count here, though `bound_slots` still lists it until it
// is removed.
bool SessionPanels::has_subscribers() const {
    return std::ranges::any_of(_subscribers, [](const auto& bound) { return bound.panel.get(); });
}

std::vector<int> SessionPanels::bound_slots() const {
    std::vector<int> slots;
    std::ranges::transform(_subscribers, std::back_inserter(slots), &Subscriber::slot);
    return slots;
}

LoadablePanel* SessionPanels::panel_for_idx(int slot) const {
    const auto bound = std::ranges::find(_subscribers, slot, &Subscriber::slot);
    return bound != _subscribers.end() ? bound->panel.get() : nullptr;
}

bool SessionPanels::render_snapshot_to_panel(int slot, const Bars& bars) {
    LoadablePanel* panel = panel_for_idx(slot);
    if (!panel)
        return false;
    // The lookup cannot miss, since a panel was just found for this slot.
    const bool reset_view = std::ranges::find(_subscribers, slot, &Subscriber::slot)->reset_view;
    const PanelFraming framing = reset_view ? PanelFraming::Default : PanelFraming::ShownView;

    // One broken panel must not keep the bars from the others, nor the pair in its queue place.
    bool is_shown = false;
    // When the renderer throws, `is_shown` is still false, so the caller sees a panel that shows
    // nothing.
    const Result<> ran = guarded_call(
        "chart render", [&] { is_shown = _renderer.render(slot, *panel, bars, framing); });
    if (!ran) {
        trace_reload("render_panel_set_bars_exception", _pair,
                     {{"idx", slot}, {"error", ran.error().message}});
    }
    return is_shown;
}

bool SessionPanels::render_snapshot_to_all(const Bars& bars) {
    bool is_shown = false;
    // `|=` does not short-circuit, so the remaining panels are drawn after the first success too.
    for (const int slot : bound_slots())
        is_shown |= render_snapshot_to_panel(slot, bars);
    // One success lifts the guard from every bound panel, including those that failed to draw.
    // With none, all stay busy.
    if (is_shown)
        set_reload_guard(false);
    return is_shown;
}

void SessionPanels::render_to_empty_panels(const Bars& bars) {
    _for_each_panel([&](int slot, LoadablePanel& panel) {
        if (!panel_has_visible_chart_data(panel))
            render_snapshot_to_panel(slot, bars);
    });
}

// The tail must hold at least one bar, because its last one is shown as the live bar. An update
// that throws is passed over: the panel still gets the live bar and loses its loading cover.
void SessionPanels::apply_live_tail(const Bars& bars) {
    _for_each_panel([&](int, LoadablePanel& panel) {
        guarded_call("live tail", [&] { panel.apply_live_tail_updates(bars); });
        show_live_bar(panel, _pair, bars.back());
        panel.set_loading(false);
    });
    set_reload_guard(false);
}

void SessionPanels::show_overlay() {
    // Copies whole subscribers, not just slots, because the reason of the last load decides
    // whether the panel is covered.
    for (const Subscriber& subscriber : std::vector(_subscribers)) {
        if (LoadablePanel* panel = subscriber.panel.get()) {
            panel->set_loading_message("Loading ...");
            panel->set_loading(!subscriber.is_in_nonblocking_reload());
        }
    }
}

void SessionPanels::hide_overlay(const QString& message) {
    _for_each_panel([&](int, LoadablePanel& panel) {
        panel.set_loading_message(message);
        panel.set_loading(false);
    });
}

void SessionPanels::set_live_status(const QString& message) {
    _for_each_panel([&](int, LoadablePanel& panel) { show_live_status(panel, message); });
}

void SessionPanels::accept_live_status() {
    _for_each_panel([](int, LoadablePanel& panel) { arm_live_feed(panel); });
}

void SessionPanels::set_reload_guard(bool busy) {
    // The qualified name reaches the free function, which this method's own name would otherwise
    // hide.
    _for_each_panel([&](int, LoadablePanel& panel) { morvane::set_reload_guard(panel, busy); });
}

bool SessionPanels::has_nonblocking_reload_subscriber() const {
    return std::ranges::any_of(_subscribers, &Subscriber::is_in_nonblocking_reload);
}

Bars SessionPanels::visible_reload_snapshot() const {
    const auto reloading =
        std::ranges::find_if(_subscribers, &Subscriber::is_in_nonblocking_reload);
    if (reloading == _subscribers.end())
        return {};
    // The search has already proved the panel to be there, so it is not tested for null again.
    return reloading->panel.get()->loadable_view()->candles();
}

} // namespace morvane
