// Sums a closed position's deals and level changes up into one row of the trade history.
#pragma once

#include "trading/demo/records.h"

#include <optional>
#include <span>

namespace morvane::demo {

// Deals and events are in the order of their times. Nothing for a position without a closing deal.
std::optional<ClosedTradeRow> summarize_closed_trade(const Position& position,
                                                     std::span<const DealRow> deals,
                                                     std::span<const LevelEvent> events,
                                                     double point);

} // namespace morvane::demo
