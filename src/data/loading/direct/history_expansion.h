// Brings a chart that was drawn from stored candles to its full depth, then has the server check
// it.
#pragma once

#include "data/loading/loader_tools.h"
#include "data/loading/slot_timers.h"

namespace morvane {

class FallbackLazyQueue;
class StoredCandles;

class HistoryExpansion {
public:
    HistoryExpansion(const LoaderTools& tools, StoredCandles& stored, FallbackLazyQueue& pages);

    // Replaces the slot's earlier expansion.
    void schedule_panel_history_expand(int slot);
    void clear();

private:
    void _expand(int slot, int run, int target);
    void _schedule_startup_repair(int slot);
    void _run_startup_repair(int slot);

    LoaderTools _tools;
    StoredCandles& _stored;
    FallbackLazyQueue& _pages;
    int _last_run = 0;
    SlotTimers _expansions;
    SlotTimers _repairs;
};

} // namespace morvane
