// Creates chart bodies one at a time, so that a grid does not open in one burst: a panel gets its
// body at one turn of the event loop and is loaded at the next, and only then does the next begin.
#pragma once

#include "base/core/scheduler.h"
#include "data/loading/load_request.h"

#include <QObject>
#include <deque>
#include <functional>

namespace morvane {

class LoadingHost;
class PanelSlots;

class BodyAttachQueue {
public:
    using Reload = std::function<void(int slot, const LoadRequest& request)>;

    // `reload` runs for each panel that was given its body.
    BodyAttachQueue(LoadingHost& host, PanelSlots& slots, Scheduler& scheduler, Reload reload);

    // A slot keeps its place from its first request and is loaded as its last one says.
    void queue_panel_body_attach(int slot, const LoadRequest& request);

    // Requests only gather until this is called.
    void allow();
    void clear();

private:
    struct Job {
        int slot;
        LoadRequest request;
    };

    void _pump_panel_body_attach_queue();
    void _execute_panel_body_attach();
    // By value: finishing it starts the next turn, which replaces the task that holds it.
    void _reload_attached(Job job);
    void _finish(const Job& job, bool is_attached);
    bool _attach(const Job& job);

    LoadingHost& _host;
    PanelSlots& _slots;
    Scheduler& _scheduler;
    Reload _reload;
    std::deque<Job> _jobs;
    bool _is_allowed = false;
    bool _is_attaching = false;
    Timer _next_turn;
    QObject _lifetime;
};

} // namespace morvane
