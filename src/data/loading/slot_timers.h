// One restartable wait for each panel slot.
#pragma once

#include "base/core/scheduler.h"

#include <map>

namespace morvane {

class SlotTimers {
public:
    explicit SlotTimers(Scheduler& scheduler) : _scheduler(scheduler) {}

    // Replaces the slot's running wait.
    void start(int slot, Millis delay, Scheduler::Task task) {
        _timers.try_emplace(slot, _scheduler).first->second.start(delay, std::move(task));
    }
    void stop(int slot) { _timers.erase(slot); }
    void stop_all() { _timers.clear(); }

private:
    Scheduler& _scheduler;
    std::map<int, Timer> _timers;
};

} // namespace morvane
