/*
 * Decides when a panel may load and passes the load to the chart loader. Single reloads, the
 * startup loads and the turns of a many-chart reload all end in _load(), which sends a panel
 * without a view to the body queue; that queue comes back through reload_chart_data() once the
 * view exists. Reloads of many charts wait in a map by slot and are worked off by one timer.
 * Closing is final: the closed flag is checked again at each later step, because questions and
 * timers can outlast the moment they were started.
 */
#include "data/loading/lifecycle/chart_lifecycle_controller.h"

#include "base/core/guarded_call.h"
#include "data/loading/chart_loader.h"
#include "data/loading/loading_events.h"
#include "data/loading/loading_host.h"
#include "data/loading/panel_slots.h"
#include "data/loading/reload_trace.h"

namespace morvane {
namespace {

constexpr Millis STARTUP_DELAY = 120ms;
constexpr Millis REFRAMING_PAUSE = 1500ms;
constexpr Millis ALERTS_SETTLE_DELAY = 220ms;

} // namespace

ChartLifecycleController::ChartLifecycleController(LoadingHost& host, PanelSlots& slots,
                                                   ChartLoader& loader, LoadingEvents& events,
                                                   Scheduler& scheduler)
    : _host(host),
      _slots(slots),
      _loader(loader),
      _events(events),
      _scheduler(scheduler),
      _body_attach_queue(
          host, slots, scheduler,
          [this](int slot, const LoadRequest& request) { reload_chart_data(slot, request); }),
      _symbol_change_guard(
          slots, scheduler,
          [this](int slot) { reload_chart_data(slot, {.reason = LoadReason::SymbolChangeGuard}); }),
      _startup(scheduler),
      _next_reload(scheduler) {}

void ChartLifecycleController::arm_startup_chart_init() {
    // Once the charts are ready, or while the delay is running, another call changes nothing.
    if (!_is_ready && !_is_closed && !_startup.is_active())
        _startup.start(STARTUP_DELAY, [this] { _startup_reset_open_charts(); });
}

void ChartLifecycleController::_startup_reset_open_charts() {
    _is_ready = true;
    // Panels without a view are queued by the loop below, and the queue starts no work until it
    // has been allowed to.
    _body_attach_queue.allow();
    _loader.on_window_ready();
    for (int slot = 0; slot < _slots.count(); ++slot)
        reload_chart_data(slot, {.reason = LoadReason::Reload});
}

bool ChartLifecycleController::confirm_reload() {
    return _host.can_change_chart_context(
        "Reloading chart data will stop the active replay. Continue?");
}

void ChartLifecycleController::reload_chart_data(int slot, const LoadRequest& request) {
    // The closed flag is tested first, so that a closed controller asks no question. _load() tests
    // it again, as it may be set while the question is open.
    if (!_is_closed && confirm_reload())
        reload_without_asking(slot, request);
}

void ChartLifecycleController::reload_all_charts(const LoadRequest& request) {
    if (_is_ready && !_is_closed && confirm_reload())
        reload_charts_without_asking(request, nullptr);
}

void ChartLifecycleController::reload_charts_without_asking(const LoadRequest& request,
                                                            const WantedPanel& is_wanted) {
    if (_is_closed)
        return;
    for (int slot = 0; slot < _slots.count(); ++slot)
        if (LoadablePanel* panel = _slots.panel(slot); panel && (!is_wanted || is_wanted(*panel)))
            _waiting_reloads.insert_or_assign(slot, request);
    // The first chart too comes at a turn of its own, after whatever asked for the reload.
    if (!_waiting_reloads.empty() && !_next_reload.is_active())
        _next_reload.start(0ms, [this] { _reload_next_chart(); });
}

void ChartLifecycleController::_reload_next_chart() {
    // Reloads made directly take their slots out of the map, so a booked turn can find nothing
    // left.
    if (_waiting_reloads.empty())
        return;
    // The entry leaves the map before the load, so that a reload asked for during the load is a
    // new entry and is not lost. With slots 0, 2 and 5 waiting, this turn takes 0 and the next one
    // 2.
    const auto waiting = _waiting_reloads.extract(_waiting_reloads.begin());
    const int slot = waiting.key();
    // The next turn is asked for first, so that a load that fails leaves the others to come.
    const auto next_turn = [this] {
        if (!_waiting_reloads.empty() && !_next_reload.is_active())
            _next_reload.start(0ms, [this] { _reload_next_chart(); });
    };
    next_turn();
    // A replay that began after the question is not for this reload to end.
    if (const LoadableView* view = _slots.view(slot); !view || !view->is_in_replay())
        _load(slot, waiting.mapped());
    // Covers entries that are waiting after the load without a turn booked; if one is booked
    // already, this does nothing.
    next_turn();
}

void ChartLifecycleController::reload_without_asking(int slot, const LoadRequest& request) {
    // Taken out first, or the slot would be loaded a second time when its turn came.
    _waiting_reloads.erase(slot);
    _load(slot, request);
}

void ChartLifecycleController::_load(int slot, const LoadRequest& request) {
    if (_is_closed)
        return;
    LoadablePanel* panel = _slots.panel(slot);
    if (!panel) {
        trace_reload("load_panel_missing_panel", {{"idx", slot}});
        return;
    }
    LoadableView* view = panel->loadable_view();
    if (!view) {
        trace_reload("load_panel_queue_body_attach",
                     {{"idx", slot}, {"reason", reason_text(request.reason)}});
        // The request travels with the job, so the load that follows the body keeps its reason and
        // options.
        _body_attach_queue.queue_panel_body_attach(slot, request);
        return;
    }

    // The pause has to begin before the load, so that it already holds while the new bars are
    // being framed.
    if (request.reset_view)
        view->suspend_lazy_history_temporarily(REFRAMING_PAUSE);
    // A load that fails may leave the panel marked as loading and guarded, so both marks are taken
    // back here.
    if (!guarded_call("chart load", [&] { _loader.load_panel(slot, *panel, request); })) {
        panel->set_loading(false);
        set_reload_guard(*panel, false);
    }
    _refresh_alerts(slot);
    // Alerts are refreshed at once and again 220 ms later, after a failed load too. The slot's
    // pair is read anew each time, so the second refresh follows a symbol changed in between.
    _scheduler.after(ALERTS_SETTLE_DELAY, &_lifetime, [this, slot] { _refresh_alerts(slot); });
}

void ChartLifecycleController::on_load_data(int slot) {
    const LoadRequest request{.reason = LoadReason::Reload};
    if (_loader.traits().reload_button_asks_first)
        reload_chart_data(slot, request);
    else
        reload_without_asking(slot, request);
}

void ChartLifecycleController::schedule_symbol_change_reload_guard(int slot) {
    if (_loader.traits().guards_symbol_changes)
        _symbol_change_guard.arm(slot);
}

void ChartLifecycleController::forget_panels() {
    // Waiting reloads, queued bodies and armed checks name panels by slot number alone, so any
    // left over would act on whichever panel held that slot next.
    _waiting_reloads.clear();
    _next_reload.stop();
    _body_attach_queue.clear();
    _symbol_change_guard.disarm_all();
    _loader.forget_panels();
    _slots.forget_marks();
}

void ChartLifecycleController::close() {
    // Set before the rest is torn down, so that a reload asked for from there on is refused. An
    // alert refresh still pending also stops at this flag.
    _is_closed = true;
    _startup.stop();
    forget_panels();
}

void ChartLifecycleController::_refresh_alerts(int slot) {
    if (_is_closed)
        return;
    if (const PairKey pair = _slots.pair(slot); pair.is_valid())
        Q_EMIT _events.alerts_refresh_wanted(display_symbol_from_full(pair.symbol));
}

} // namespace morvane
