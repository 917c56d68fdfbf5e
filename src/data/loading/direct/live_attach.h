// Lets a panel's live tails flow shortly after its snapshot, and asks again after an empty one.
#pragma once

#include "data/loading/loader_tools.h"
#include "data/loading/slot_timers.h"
#include "data/market/pair_key.h"

#include <map>

namespace morvane {

class LoadablePanel;

class LiveAttach {
public:
    explicit LiveAttach(const LoaderTools& tools);

    void attach_after(int slot, LoadablePanel& panel, Millis delay);
    void retry_later(int slot, LoadablePanel& panel);

    void cancel(int slot);
    void clear();

private:
    void _retry(int slot, const PairKey& pair);

    LoaderTools _tools;
    std::map<int, int> _retries_made;
    SlotTimers _next_steps;
};

} // namespace morvane
