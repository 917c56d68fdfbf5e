// The gateway now and then reports a level or an entry price that cannot be right. These repair a
// position against itself and against its previous row, before it is shown.
#pragma once

#include "trading/model/account_selection.h"
#include "trading/model/trade_rows.h"
#include "trading/model/trade_session.h"

#include <vector>

namespace morvane {

class BrokerGateway;

// Replaces a level that is off by more than a factor of 25 with the previous one, else with none.
Json broker_display_sanitize_position_levels(Json row, const Json& previous = {});

// Repairs the levels, and puts the previous entry price in place of one that has jumped away from
// the market or contradicts the levels. The provider's values stay in fields of their own.
Json stabilize_broker_position_display_row(const Json& row, const Json& previous = {});

// For the live trades window: a broker's positions with plausible levels and times in UTC.
std::vector<PositionRow> broker_sanitize_live_positions_for_display(
    std::vector<PositionRow> positions, const SelectedTradeAccount& selection,
    const TradeSessionId& session, const BrokerGateway& gateway);

} // namespace morvane
