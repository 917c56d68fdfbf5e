// Where every load and reload of a panel starts, from the first ones after the window is shown.
#pragma once

#include "base/core/scheduler.h"
#include "data/loading/lifecycle/body_attach_queue.h"
#include "data/loading/lifecycle/symbol_change_guard.h"

#include <QObject>

namespace morvane {

class ChartLoader;
class LoadingEvents;

class ChartLifecycleController {
public:
    ChartLifecycleController(LoadingHost& host, PanelSlots& slots, ChartLoader& loader,
                             LoadingEvents& events, Scheduler& scheduler);

    void arm_startup_chart_init();
    bool is_ready_for_charts() const { return _is_ready; }

    // Whether the charts may be reloaded, which ends a replay. The host may ask the user.
    bool confirm_reload();
    void reload_chart_data(int slot, const LoadRequest& request);
    void reload_all_charts(const LoadRequest& request);
    void reload_without_asking(int slot, const LoadRequest& request);
    void on_load_data(int slot);

    SymbolChangeGuard& symbol_change_guard() { return _symbol_change_guard; }
    void schedule_symbol_change_reload_guard(int slot);

    void forget_panels();
    void close();

private:
    void _startup_reset_open_charts();
    void _refresh_alerts(int slot);

    LoadingHost& _host;
    PanelSlots& _slots;
    ChartLoader& _loader;
    LoadingEvents& _events;
    Scheduler& _scheduler;
    BodyAttachQueue _body_attach_queue;
    SymbolChangeGuard _symbol_change_guard;
    Timer _startup;
    bool _is_ready = false;
    bool _is_closed = false;
    QObject _lifetime;
};

} // namespace morvane
