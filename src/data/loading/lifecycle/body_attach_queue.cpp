/*
 * Gives panels without a view their chart body and then their first load, one panel at a time. A
 * request joins the queue, the pump books a turn on the one shared timer, that turn creates the
 * body, and a second turn on the same timer runs the reload. _finish() then updates the slot's
 * marks and pumps again. The pump holds back while that timer is active or a reload is running,
 * which keeps two jobs from overlapping.
 */
#include "data/loading/lifecycle/body_attach_queue.h"

#include "base/core/guarded_call.h"
#include "base/core/scoped_flag.h"
#include "data/loading/loading_host.h"
#include "data/loading/panel_slots.h"

#include <algorithm>

namespace morvane {

BodyAttachQueue::BodyAttachQueue(LoadingHost& host, PanelSlots& slots, Scheduler& scheduler,
                                 Reload reload)
    : _host(host),
      _slots(slots),
      _scheduler(scheduler),
      _reload(std::move(reload)),
      _next_turn(scheduler) {}

void BodyAttachQueue::queue_panel_body_attach(int slot, const LoadRequest& request) {
    LoadablePanel* panel = _slots.panel(slot);
    if (!panel || panel->loadable_view())
        return;
    if (const auto queued = std::ranges::find(_jobs, slot, &Job::slot); queued != _jobs.end())
        queued->request = request;
    else
        _jobs.push_back({slot, request});

    panel->set_loading(true);
    panel->set_loading_message("Preparing chart...");
    _slots.set_queued(slot, SlotQueue::BodyAttach, true);
    _slots.sync_panel_reload_guard_state(slot);
    _pump_panel_body_attach_queue();
}

void BodyAttachQueue::allow() {
    _is_allowed = true;
    _pump_panel_body_attach_queue();
}

void BodyAttachQueue::clear() {
    _jobs.clear();
    _next_turn.stop();
}

void BodyAttachQueue::_pump_panel_body_attach_queue() {
    if (_is_allowed && !_is_attaching && !_jobs.empty() && !_next_turn.is_active())
        _next_turn.start(0ms, [this] { _execute_panel_body_attach(); });
}

void BodyAttachQueue::_execute_panel_body_attach() {
    // There is a job to take: the pump books this turn only for a filled queue, and clear() stops
    // the turn when it empties the queue.
    const Job job = _jobs.front();
    _jobs.pop_front();
    bool has_body = false;
    guarded_call("chart body attach", [&] { has_body = _attach(job); });
    if (!has_body)
        return _finish(job, false);
    // A view and its first bars are each work enough for one turn: the bars come at the next.
    _next_turn.start(0ms, [this, job] { _reload_attached(job); });
}

void BodyAttachQueue::_reload_attached(Job job) {
    bool is_reloaded = false;
    {
        // The reload may ask the user, and the event loop runs on behind the question.
        const ScopedFlag attaching(_is_attaching);
        guarded_call("chart body attach", [&] {
            // If the reload throws, the next line is not reached and the job finishes as failed.
            _reload(job.slot, job.request);
            is_reloaded = true;
        });
    }
    _finish(job, is_reloaded);
}

void BodyAttachQueue::_finish(const Job& job, bool is_attached) {
    if (LoadablePanel* panel = _slots.panel(job.slot); panel && !is_attached)
        panel->set_error_overlay("Chart engine failed to load");
    // The job left the queue before its body was made, so an entry found here is a newer request
    // for the same slot, and the slot must stay marked as queued.
    const bool is_queued_again = std::ranges::find(_jobs, job.slot, &Job::slot) != _jobs.end();
    _slots.set_queued(job.slot, SlotQueue::BodyAttach, is_queued_again);
    _scheduler.post(&_lifetime, [this, job] { _slots.sync_panel_reload_guard_state(job.slot); });
    _pump_panel_body_attach_queue();
}

bool BodyAttachQueue::_attach(const Job& job) {
    LoadablePanel* panel = _slots.panel(job.slot);
    // A view that appeared while the job waited is used as it is, and no second body is made.
    if (!panel || !(panel->loadable_view() || panel->ensure_chart_body()))
        return false;
    _host.apply_panel_runtime_after_body_attach(job.slot);
    return true;
}

} // namespace morvane
