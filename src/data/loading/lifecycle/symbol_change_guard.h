// A safety net: loads a panel once more when it stays nearly empty after a change of symbol.
#pragma once

#include "data/loading/slot_timers.h"
#include "data/market/pair_key.h"

#include <functional>
#include <map>
#include <optional>

namespace morvane {

class PanelSlots;

class SymbolChangeGuard {
public:
    SymbolChangeGuard(PanelSlots& slots, Scheduler& scheduler, std::function<void(int)> reload);

    // The pair holds the symbol as the panel shows it.
    void remember_panel_symbol_pair(int slot);
    std::optional<PairKey> remembered_pair(int slot) const;

    // Replaces the slot's earlier guard.
    void arm(int slot);
    void disarm_all() { _checks.stop_all(); }

private:
    void _check_after(Millis delay, int slot, const PairKey& pair, int attempt);
    void _maybe_symbol_change_reload_guard(int slot, const PairKey& pair, int attempt);

    PanelSlots& _slots;
    std::function<void(int)> _reload;
    std::map<int, PairKey> _remembered;
    SlotTimers _checks;
};

} // namespace morvane
