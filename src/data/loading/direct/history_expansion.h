// Brings a chart drawn from stored candles to its full depth, then has the server check it.
#pragma once

#include "data/loading/loader_tools.h"
#include "data/loading/slot_timers.h"

namespace morvane {

class FallbackLazyQueue;
class StoredCandles;
class SyncRequests;

class HistoryExpansion {
public:
    HistoryExpansion(const LoaderTools& tools, StoredCandles& stored, FallbackLazyQueue& pages,
                     SyncRequests& syncs);

    // Replaces the slot's earlier expansion.
    void schedule_panel_history_expand(int slot);
    void clear();

private:
    void _run_panel_history_expand(int slot, int run, int target);
    void _schedule_panel_startup_repair(int slot);
    void _run_panel_startup_repair(int slot);

    LoaderTools _tools;
    StoredCandles& _stored;
    FallbackLazyQueue& _pages;
    SyncRequests& _syncs;
    int _last_run = 0;
    SlotTimers _expansions;
    SlotTimers _repairs;
};

} // namespace morvane
