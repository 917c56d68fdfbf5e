// Where every load and reload of a panel starts, from the first ones after the window is shown.
#pragma once

#include "base/core/scheduler.h"
#include "data/loading/lifecycle/body_attach_queue.h"
#include "data/loading/lifecycle/symbol_change_guard.h"

#include <QObject>
#include <functional>
#include <map>

namespace morvane {

class ChartLoader;
class LoadablePanel;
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
    // Loads the slot now: a reload of many charts that still waits for the slot's turn passes it
    // over then.
    void reload_without_asking(int slot, const LoadRequest& request);

    // Reloads of many charts take one chart a turn of the event loop, in slot order, as the first
    // loads of a workspace do. A chart that waits for its turn takes the newest request, and one
    // that was reloaded already is reloaded again; by its turn a chart loaded otherwise, closed
    // with its workspace or in a replay is passed over.
    //
    // Asks once for all of them. Does nothing before the first load, which is still to come then.
    void reload_all_charts(const LoadRequest& request);
    // For a question asked already, or a reload that nobody asked for. Null: every panel.
    using WantedPanel = std::function<bool(LoadablePanel& panel)>;
    void reload_charts_without_asking(const LoadRequest& request, const WantedPanel& is_wanted);
    void on_load_data(int slot);

    SymbolChangeGuard& symbol_change_guard() { return _symbol_change_guard; }
    void schedule_symbol_change_reload_guard(int slot);

    void forget_panels();
    void close();

private:
    void _startup_reset_open_charts();
    void _load(int slot, const LoadRequest& request);
    void _reload_next_chart();
    void _refresh_alerts(int slot);

    LoadingHost& _host;
    PanelSlots& _slots;
    ChartLoader& _loader;
    LoadingEvents& _events;
    Scheduler& _scheduler;
    BodyAttachQueue _body_attach_queue;
    SymbolChangeGuard _symbol_change_guard;
    Timer _startup;
    std::map<int, LoadRequest> _waiting_reloads; // by slot
    Timer _next_reload;
    bool _is_ready = false;
    bool _is_closed = false;
    QObject _lifetime;
};

} // namespace morvane
