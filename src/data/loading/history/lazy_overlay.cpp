/*
 * Switches a panel's loading overlay between waiting, drawing, no more data and hidden. Each slot
 * can have one delayed step, which changes the text or takes the overlay down. Arming for a render
 * and hiding both stop that step first, or it would act on an overlay that has moved on.
 */
#include "data/loading/history/lazy_overlay.h"

#include "data/loading/session/session_panels.h"

namespace morvane {
namespace {

constexpr Millis SERVER_DETAIL_DELAY = 900ms;
constexpr Millis NO_MORE_DURATION = 2s;
const QString LOADING_TEXT = "Loading History...";

} // namespace

LazyOverlay::LazyOverlay(const SessionPanels& panels, Scheduler& scheduler)
    : _panels(panels), _next_steps(scheduler) {}

void LazyOverlay::show_lazy_loading(int slot) {
    LoadablePanel* panel = _panels.panel_for_idx(slot);
    if (!panel || panel->loadable_view()->is_in_replay())
        return;
    panel->set_loading_message(LOADING_TEXT);
    panel->set_loading(true);
    _later(SERVER_DETAIL_DELAY, slot, [](LoadablePanel& waiting) {
        waiting.set_loading_message("Loading Server History...");
    });
}

void LazyOverlay::arm_lazy_render_overlay(int slot, const QString& request_id) {
    _next_steps.stop(slot);
    if (LoadablePanel* panel = _panels.panel_for_idx(slot))
        panel->arm_loading_until_render(LOADING_TEXT, request_id);
}

void LazyOverlay::show_lazy_no_more(int slot, const QString& request_id) {
    LoadablePanel* panel = _panels.panel_for_idx(slot);
    if (!panel)
        return;
    // Gives up the wait for a render but keeps the overlay up for the text that follows; the
    // delayed step takes it down.
    panel->release_loading_until_render(request_id, {.hide = false});
    panel->set_loading_message("No More Data ...");
    panel->set_loading(true);
    _later(NO_MORE_DURATION, slot, [](LoadablePanel& shown) {
        shown.release_loading_until_render({}, {.hide = true, .force = true});
    });
}

void LazyOverlay::hide_lazy_overlay(int slot, const QString& request_id) {
    _next_steps.stop(slot);
    LoadablePanel* panel = _panels.panel_for_idx(slot);
    // The plain switch-off is used only when the release reports false.
    if (panel && !panel->release_loading_until_render(request_id, {}))
        panel->set_loading(false);
}

void LazyOverlay::_later(Millis delay, int slot, std::function<void(LoadablePanel&)> step) {
    // The panel is looked up when the delay ends, not kept, because the slot may have been unbound
    // by then.
    _next_steps.start(slot, delay, [this, slot, step = std::move(step)] {
        if (LoadablePanel* panel = _panels.panel_for_idx(slot))
            step(*panel);
    });
}

} // namespace morvane
