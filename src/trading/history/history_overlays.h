// The closed trades that a chart draws over its candles: a risk/reward figure for a trade whose
// first stop-loss is known, else entry and close markers joined by a line.
#pragma once

#include "chart/trade_marks/history_marker_policy.h"
#include "trading/history/trade_history.h"

#include <optional>
#include <vector>

namespace morvane {

// The symbol as the charts show it.
QString trade_history_display_symbol(const QString& symbol);
// Nothing for a trade that cannot be drawn.
std::optional<HistoryTradeOverlayPayload> trade_history_overlay_item_for_row(const HistoryRow& row,
                                                                             bool highlighted,
                                                                             int rr_candles,
                                                                             bool light);
// Those of one chart's symbol, in the loaded order; empty for a chart without a symbol.
QList<HistoryTradeOverlayPayload>
trade_history_overlays_for_symbol(const std::vector<HistoryRow>& rows, const QString& symbol,
                                  std::int64_t selected_trade_id, int rr_candles, bool light);

} // namespace morvane
