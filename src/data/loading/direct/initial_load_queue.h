// First snapshots without the coordinator: two in flight at most, the newest request first.
#pragma once

#include "data/loading/loader_tools.h"
#include "data/loading/slot_timers.h"
#include "data/market/pair_key.h"

#include <deque>
#include <map>

namespace morvane {

class DirectLiveTails;
class LoadablePanel;

class InitialLoadQueue {
public:
    InitialLoadQueue(const LoaderTools& tools, DirectLiveTails& live_tails);

    // Requests only gather until this is called.
    void allow() { _is_allowed = true; }

    // A slot whose job is in flight keeps the new one waiting until that has ended.
    void request(int slot, LoadablePanel& panel, bool reset_view);

    // One snapshot or failure ends all of its pair's jobs that are in flight.
    void complete_jobs_for(const PairKey& pair);
    void fail_jobs_for(const PairKey& pair, const QString& message);

    void clear();

private:
    void _pump();
    void _start(int slot, bool reset_view);
    std::vector<int> _end_jobs_for(const PairKey& pair);
    void _update_guard(int slot);

    LoaderTools _tools;
    DirectLiveTails& _live_tails;
    bool _is_allowed = false;
    std::deque<int> _queue;
    std::map<int, bool> _pending_reset_view;
    std::map<int, PairKey> _in_flight;
    SlotTimers _timeouts;
    Timer _next_pump;
};

} // namespace morvane
