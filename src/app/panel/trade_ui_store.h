// Keeps each chart's trade panel state across restarts, under "trade_ui:" and the chart number.
#pragma once

#include "app/panel/trade_ui_state.h"
#include "base/core/result.h"

namespace morvane {

class StateRepository;

// Chart ids outside 1 to 8 are held to the nearest end.
QString trade_ui_key(int chart_id);

// The defaults when nothing readable is stored, or the store cannot be read.
TradeUiState load_trade_ui_state(StateRepository& state, int chart_id);
// Queued: the trader changes the panel far more often than the store may be free.
void store_trade_ui_state(StateRepository& state, int chart_id, const TradeUiState& ui);

} // namespace morvane
