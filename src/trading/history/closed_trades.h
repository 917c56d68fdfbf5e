// Turns the deals of a relay or the broker gateway into the history's rows: one per position
// lifecycle, however often it was scaled in or out.
#pragma once

#include "base/core/time_units.h"
#include "trading/model/trade_rows.h"

#include <optional>
#include <span>
#include <vector>

namespace morvane {

// Deals are records as the far side sent them; what is no trade deal is passed over, and no value
// can make this fail. Keeps the lifecycles whose final close (else opening) lies in [from, to).
// Newest opening first.
std::vector<ClosedTradeRow> closed_trades_from_deals(std::span<const Json> deals, EpochSeconds from,
                                                     EpochSeconds to);

// What a text such as "[tp 1.1050]" or "Stop Loss" says about why a position closed: the
// take-profit, the stop-loss, or nothing.
std::optional<DealReason> close_reason_from_comment(const QString& comment);

} // namespace morvane
