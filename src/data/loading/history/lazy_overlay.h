// The overlay that a panel shows while its older history is on the way.
#pragma once

#include "data/loading/loadable_panel.h"
#include "data/loading/slot_timers.h"

#include <functional>

namespace morvane {

class SessionPanels;

// Every step is skipped for a panel that is no longer bound.
class LazyOverlay {
public:
    LazyOverlay(const SessionPanels& panels, Scheduler& scheduler);

    void show_lazy_loading(int slot);
    // Stays up until the view has drawn the request's bars.
    void arm_lazy_render_overlay(int slot, const QString& request_id);
    void show_lazy_no_more(int slot, const QString& request_id);
    void hide_lazy_overlay(int slot, const QString& request_id);

private:
    void _later(Millis delay, int slot, std::function<void(LoadablePanel&)> step);

    const SessionPanels& _panels;
    SlotTimers _next_steps;
};

} // namespace morvane
