// Typed rows from the records of a relay or the gateway. Each keeps its record as `fields`.
#pragma once

#include "trading/model/trade_rows.h"

#include <optional>

namespace morvane {

// These three take normalised records.
PositionRow position_row_from(const Json& row);
PendingOrderRow pending_order_row_from(const Json& row);
TradeAccountInfo account_info_from(const Json& info);

OrderResult order_result_from(const Json& result);
SymbolTick symbol_tick_from(const Json& tick);
SymbolTradeInfo symbol_info_from(const Json& info);
SymbolCosts symbol_costs_from(const Json& costs);

// The position's side, unless it is a broker's row that names none.
std::optional<Side> known_side(const PositionRow& position);

// The row's `fields` with the symbol, prices, levels and volume that it has now.
Json current_fields(const PositionRow& position);
// The same, taking the fields out of the row rather than copying them; they are left null.
Json take_current_fields(PositionRow& position);

// Whether a row of the pending list says of itself that it is a market order.
bool pending_order_row_is_explicit_market(const Json& row);

} // namespace morvane
