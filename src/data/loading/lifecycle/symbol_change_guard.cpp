/*
 * Checks a panel some time after its symbol changed and reloads it if it still shows too few
 * candles. arm() starts a timer for the slot with the pair it has then, and each check either
 * drops the matter, waits again while the panel is busy, or calls the reload. The remembered pairs
 * are a separate record by slot, which the checks do not read.
 */
#include "data/loading/lifecycle/symbol_change_guard.h"

#include "data/loading/panel_slots.h"

namespace morvane {
namespace {

constexpr Millis FIRST_CHECK_DELAY = 1400ms;
constexpr Millis RECHECK_DELAY = 650ms;
constexpr int MAX_WAIT_ATTEMPTS = 5;
constexpr int MIN_RENDERED_CANDLES = 60;

} // namespace

SymbolChangeGuard::SymbolChangeGuard(PanelSlots& slots, Scheduler& scheduler,
                                     std::function<void(int)> reload)
    : _slots(slots), _reload(std::move(reload)), _checks(scheduler) {}

void SymbolChangeGuard::remember_panel_symbol_pair(int slot) {
    // Without a panel, the slot keeps the pair remembered earlier.
    if (const LoadablePanel* panel = _slots.panel(slot))
        _remembered[slot] = PairKey(panel->symbol(), panel->timeframe());
}

std::optional<PairKey> SymbolChangeGuard::remembered_pair(int slot) const {
    const auto found = _remembered.find(slot);
    return found != _remembered.end() ? std::optional(found->second) : std::nullopt;
}

void SymbolChangeGuard::arm(int slot) {
    if (const PairKey pair = _slots.pair(slot); pair.is_valid())
        _check_after(FIRST_CHECK_DELAY, slot, pair, 0);
}

void SymbolChangeGuard::_check_after(Millis delay, int slot, const PairKey& pair, int attempt) {
    _checks.start(slot, delay, [this, slot, pair, attempt] {
        _maybe_symbol_change_reload_guard(slot, pair, attempt);
    });
}

void SymbolChangeGuard::_maybe_symbol_change_reload_guard(int slot, const PairKey& pair,
                                                          int attempt) {
    LoadablePanel* panel = _slots.panel(slot);
    // A panel that has moved on to another pair is no longer this check's concern, and 60 rendered
    // candles are enough to leave it alone.
    if (!panel || pair_of(*panel) != pair ||
        panel_rendered_candle_count(*panel) >= MIN_RENDERED_CANDLES)
        return;
    const bool is_busy = panel->is_reload_in_progress() || _slots.panel_reload_guard_busy(slot);
    // Attempts 0 to 4 wait while busy. Attempt 5, about 1400 + 5 * 650 = 4650 ms after arming,
    // reloads even a busy panel.
    if (is_busy && attempt < MAX_WAIT_ATTEMPTS)
        _check_after(RECHECK_DELAY, slot, pair, attempt + 1);
    else
        _reload(slot);
}

} // namespace morvane
