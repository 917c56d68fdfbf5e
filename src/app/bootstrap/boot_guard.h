// Notices a start that never finished. It leaves a mark in the store that only a start that has
// settled, or an orderly exit, takes away again.
#pragma once

#include "base/core/scheduler.h"

namespace morvane {

class StateRepository;

class BootGuard {
public:
    // Arms the guard; destroying it clears it.
    BootGuard(StateRepository& state, Scheduler& scheduler);
    BootGuard(const BootGuard&) = delete;
    BootGuard& operator=(const BootGuard&) = delete;
    ~BootGuard();

    bool previous_start_failed() const { return _previous_start_failed; }

    // For when the main window is shown: if the program still runs 8 s later, the start was good.
    void clear_when_settled();

private:
    void _clear();

    StateRepository& _state;
    Timer _settling;
    bool _previous_start_failed;
    bool _armed = true;
};

} // namespace morvane
