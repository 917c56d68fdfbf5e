// Which chart a position's lines belong to when several charts show its symbol.
#pragma once

#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace morvane {

struct ChartShowing {
    int chart_id = 0;
    QString symbol; // Upper case.
};

struct TradeChartChoice {
    std::span<const ChartShowing> charts; // The open panels, in panel order.
    int last_interacted_chart_id = 0;     // 0 when none.
    std::optional<int> order_chart_id;    // The chart that the order was sent from.
    std::optional<int> managed_chart_id;
    std::span<const int> snapshot_chart_ids; // The charts that hold its lines now.
    std::span<const int> fallback_chart_ids;
};

std::vector<int> candidate_chart_ids_for_symbol(const QString& symbol,
                                                std::span<const ChartShowing> charts);
bool chart_id_matches_symbol(int chart_id, const QString& symbol,
                             std::span<const ChartShowing> charts);

// The chart the order came from, then the money management's, then the trader's last chart where
// the lines already stand, then where they stand, then the fallbacks, then the first of the
// symbol's charts; 0 when no chart shows the symbol.
int preferred_trade_chart_id(const QString& symbol, const TradeChartChoice& choice);

} // namespace morvane
