// Decides when a pending order fills and when a level closes a position. The rule behind all of it:
// only prices from after an order or level was set may count.
#pragma once

#include "trading/demo/records.h"

#include <optional>
#include <span>

namespace morvane::demo {

// Whether the bar's range reaches the order's price.
bool pending_trigger_from_range(const PendingOrderRow& order, const Tick& tick, double point);

// `baseline` is the live bar as it stood when the order was set up. Within that bar only what lies
// beyond the baseline's range can have happened afterwards.
bool order_fills(const PendingOrderRow& order, const std::optional<Tick>& baseline,
                 const Tick& tick, double point);

struct OrderScan {
    std::optional<EpochMillis> filled_at;
    EpochMillis mark = 0; // Bars that end by this time need not be examined again.
};
OrderScan scan_order(const PendingOrderRow& order, const std::optional<Tick>& baseline,
                     EpochMillis mark, std::span<const Tick> stored_bars, double point);

bool level_moved(double from, double to, double point);

// From when each level counts.
struct ArmedTimes {
    EpochMillis sl = 0;
    EpochMillis tp = 0;
};
ArmedTimes armed_times(const Position& position, std::span<const LevelEvent> events, double point);

// Whether a level is set and a price lies at or beyond it.
bool reaches_stop_loss(Side side, double sl, double price, double point);
bool reaches_take_profit(Side side, double tp, double price, double point);

struct LevelHit {
    double price = 0; // The level itself, also after a gap.
    DealReason reason = DealReason::StopLoss;
    EpochMillis time_msc = 0;
};
std::optional<LevelHit> live_level_hit(const Position& position, ArmedTimes armed, const Tick& tick,
                                       double point);

struct PositionScan {
    std::optional<LevelHit> hit;
    // A bar reached both levels and cannot tell which came first, so it closes nothing.
    bool ambiguous = false;
    EpochMillis mark = 0;
};
PositionScan scan_position(const Position& position, ArmedTimes armed, EpochMillis mark,
                           std::span<const Tick> stored_bars, double point);

} // namespace morvane::demo
