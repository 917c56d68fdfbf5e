#include "trading/lines/trade_chart_routing.h"

#include "trading/lines/trade_line_ids.h"

#include <algorithm>

namespace morvane {

std::vector<int> candidate_chart_ids_for_symbol(const QString& symbol_text,
                                                std::span<const ChartShowing> charts) {
    const QString symbol = normalized_symbol(symbol_text);
    std::vector<int> ids;
    if (symbol.isEmpty())
        return ids;
    for (const ChartShowing& chart : charts) {
        if (chart.chart_id > 0 && normalized_symbol(chart.symbol) == symbol &&
            std::ranges::find(ids, chart.chart_id) == ids.end())
            ids.push_back(chart.chart_id);
    }
    return ids;
}

bool chart_id_matches_symbol(int chart_id, const QString& symbol_text,
                             std::span<const ChartShowing> charts) {
    const QString symbol = normalized_symbol(symbol_text);
    if (symbol.isEmpty() || chart_id <= 0)
        return false;
    const auto it = std::ranges::find(charts, chart_id, &ChartShowing::chart_id);
    return it != charts.end() && normalized_symbol(it->symbol) == symbol;
}

int preferred_trade_chart_id(const QString& symbol, const TradeChartChoice& choice) {
    const auto usable = [&](std::optional<int> id) {
        return id && chart_id_matches_symbol(*id, symbol, choice.charts);
    };
    if (usable(choice.order_chart_id))
        return *choice.order_chart_id;
    if (usable(choice.managed_chart_id))
        return *choice.managed_chart_id;
    const std::vector<int>& snapshot = choice.snapshot_chart_ids;
    if (usable(choice.last_interacted_chart_id) &&
        (snapshot.empty() ||
         std::ranges::find(snapshot, choice.last_interacted_chart_id) != snapshot.end()))
        return choice.last_interacted_chart_id;
    for (const int id : snapshot) {
        if (usable(id))
            return id;
    }
    std::vector<int> fallback = choice.fallback_chart_ids;
    std::ranges::sort(fallback);
    for (const int id : fallback) {
        if (usable(id))
            return id;
    }
    const std::vector<int> candidates = candidate_chart_ids_for_symbol(symbol, choice.charts);
    return candidates.empty() ? 0 : candidates.front();
}

} // namespace morvane
