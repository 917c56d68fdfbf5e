/*
 * Turns closed trades into the items a chart draws. Rows are matched to the chart by display
 * symbol, and each one with usable prices and times becomes an item. The stop-loss trace then
 * picks its kind: with a positive stop it gets risk levels and the later stop and target points,
 * without one only markers and a link. Result colours follow the net of profit, swap and
 * commission.
 */
#include "trading/history/history_overlays.h"

#include "data/market/symbol.h"

#include <cmath>

namespace morvane {
namespace {

constexpr double NET_EPSILON = 1e-9;

double net_result(const ClosedTradeRow& trade) {
    const auto usable = [](double value) { return std::isfinite(value) ? value : 0.0; };
    return usable(trade.profit) + usable(trade.swap) + usable(trade.commission);
}

// Reward in units of risk: a buy at 1.1000 with risk 0.0050 that leaves at 1.1100 scores 2. Losses
// are negative, and an unusable input gives 0.
double rr_ratio(bool buy, double entry, double price, double risk) {
    if (entry <= 0 || price <= 0 || risk <= 0)
        return 0;
    return (buy ? price - entry : entry - price) / risk;
}

QList<HistoryTradePoint> later_points(const std::vector<TradeLevelEvent>& events) {
    QList<HistoryTradePoint> points;
    // Starts at 1 because these are the changes after the initial level; a trace with a single
    // event gives no points.
    for (std::size_t i = 1; i < events.size(); ++i) {
        const TradeLevelEvent& event = events[i];
        if (event.time_msc > 0 && event.value && *event.value > 0)
            points.push_back({event.time_msc / 1000, *event.value});
    }
    return points;
}

} // namespace

QString trade_history_display_symbol(const QString& symbol) {
    const QString text = symbol.trimmed();
    if (text.isEmpty())
        return {};
    const QString shown = display_symbol_from_full(normalize_symbol(text)).toUpper();
    // Falls back to the trimmed text when the conversion yields nothing, so only a blank symbol
    // comes out empty.
    return shown.isEmpty() ? text.toUpper() : shown;
}

std::optional<HistoryTradeOverlayPayload> trade_history_overlay_item_for_row(const HistoryRow& row,
                                                                             bool highlighted,
                                                                             int rr_candles,
                                                                             bool light) {
    const ClosedTradeRow& t = row.trade;
    // The deal ticket stands in when there is no position number.
    // trade_history_overlays_for_symbol picks its id the same way, and the two must agree for the
    // selected trade to be highlighted.
    const std::int64_t id = t.position > 0 ? t.position : t.deal_ticket;
    const QString symbol = trade_history_display_symbol(t.symbol);
    if (id <= 0 || symbol.isEmpty() || t.entry_price <= 0 || t.exit_price <= 0 ||
        t.open_time_msc <= 0 || t.close_time_msc <= 0)
        return std::nullopt;
    const bool buy = t.side == Side::Buy;
    const double net = net_result(t);
    HistoryTradeOverlayPayload item;
    item.uid = QString::number(id);
    item.trade_id = id;
    item.symbol = symbol;
    item.side = buy ? "buy" : "sell";
    item.entry = t.entry_price;
    item.exit = t.exit_price;
    item.open_time = t.open_time_msc / 1000;
    item.close_time = t.close_time_msc / 1000;
    item.highlighted = highlighted;
    item.result_color = net > NET_EPSILON    ? (light ? "#16A34A" : "#4ADE80")
                        : net < -NET_EPSILON ? (light ? "#DC2626" : "#F87171")
                                             : (light ? "#6B7280" : "#FFD54A");
    item.neutral_color = light ? "#6B7280" : "#FFD54A";
    item.close_marker_text = buy ? "▼" : "▲";
    // The first positive stop fixes the risk; later moves of the stop are drawn but do not change
    // the ratio.
    const auto first_stop = std::ranges::find_if(
        row.levels.sl_trace, [](const TradeLevelEvent& e) { return e.value && *e.value > 0; });
    if (first_stop == row.levels.sl_trace.end()) {
        item.kind = "no_sl";
        item.entry_marker_text = buy ? "▲" : "▼";
        item.link_color = item.neutral_color;
        return item;
    }
    item.kind = "rr";
    item.stop = *first_stop->value;
    item.candles = std::max(1, rr_candles);
    const double risk = std::abs(item.entry - item.stop);
    // The best price reached by any close counts, so a partial taken at 2R shows two levels even
    // if the rest came back to the entry.
    double best = rr_ratio(buy, item.entry, item.exit, risk);
    for (const PartialClose& close : t.partials) {
        if (close.price > 0)
            best = std::max(best, rr_ratio(buy, item.entry, close.price, risk));
    }
    // The small addend keeps a ratio of 1.9999999 from being cut to 1. At least one level and at
    // most three are shown, so a losing trade shows one.
    item.tp_levels_visible = std::clamp(static_cast<int>(std::max(0.0, best) + 1e-6), 1, 3);
    item.rr_line_color =
        net > NET_EPSILON ? (light ? "#16A34A" : "#4ADE80") : (light ? "#DC2626" : "#F87171");
    item.entry_color = light ? "#D97706" : "#FFD54A";
    item.sl_points = later_points(row.levels.sl_trace);
    item.tp_points = later_points(row.levels.tp_trace);
    return item;
}

QList<HistoryTradeOverlayPayload>
trade_history_overlays_for_symbol(const std::vector<HistoryRow>& rows, const QString& symbol,
                                  std::int64_t selected_trade_id, int rr_candles, bool light) {
    QList<HistoryTradeOverlayPayload> items;
    const QString shown = trade_history_display_symbol(symbol);
    if (shown.isEmpty())
        return items;
    for (const HistoryRow& row : rows) {
        if (trade_history_display_symbol(row.trade.symbol) != shown)
            continue;
        const std::int64_t id = row.trade.position > 0 ? row.trade.position : row.trade.deal_ticket;
        // A selected id of 0 or less highlights nothing.
        if (auto item = trade_history_overlay_item_for_row(
                row, selected_trade_id > 0 && id == selected_trade_id, rr_candles, light))
            items.push_back(std::move(*item));
    }
    return items;
}

} // namespace morvane
