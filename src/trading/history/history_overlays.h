// The closed trades that a chart draws over its candles: a risk/reward figure for a trade whose
// first stop-loss is known, else entry and close markers joined by a line.
#pragma once

#include "trading/history/trade_history.h"

#include <optional>
#include <vector>

namespace morvane {

struct HistoryTracePoint {
    EpochSeconds time = 0;
    double value = 0;
    bool operator==(const HistoryTracePoint&) const = default;
};

struct HistoryTradeOverlayPayload {
    enum class Kind { RiskReward, NoStop };

    QString uid;
    std::int64_t trade_id = 0;
    QString symbol;
    QString side; // "buy" or "sell"
    double entry = 0;
    double exit = 0;
    EpochSeconds open_time = 0;
    EpochSeconds close_time = 0;
    bool highlighted = false;
    QString result_color;
    QString neutral_color;
    Kind kind = Kind::NoStop;
    // Without a stop.
    QString entry_marker_text;
    QString close_marker_text;
    QString link_color;
    // With one.
    double stop = 0;
    int candles = 1;
    int tp_levels_visible = 1;
    QString rr_line_color;
    QString entry_color;
    std::vector<HistoryTracePoint> sl_points; // After the first value.
    std::vector<HistoryTracePoint> tp_points;
};

// The symbol as the charts show it.
QString trade_history_display_symbol(const QString& symbol);
// Nothing for a trade that cannot be drawn.
std::optional<HistoryTradeOverlayPayload> trade_history_overlay_item_for_row(const HistoryRow& row,
                                                                             bool highlighted,
                                                                             int rr_candles,
                                                                             bool light);
// Those of one chart's symbol, in the loaded order; empty for a chart without a symbol.
std::vector<HistoryTradeOverlayPayload>
trade_history_overlays_for_symbol(const std::vector<HistoryRow>& rows, const QString& symbol,
                                  std::int64_t selected_trade_id, int rr_candles, bool light);

} // namespace morvane
