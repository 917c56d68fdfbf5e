/*
 * Matches charts to symbols in normalized form and picks one chart for a position's lines. The
 * choice walks down a list of preferences, and a chart named by any of them counts only if it is
 * open and shows the symbol; otherwise the next preference is tried.
 */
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
    // The ids keep the order of the panels, and an id listed twice is returned once.
    for (const ChartShowing& chart : charts) {
        if (chart.chart_id > 0 && normalized_symbol(chart.symbol) == symbol &&
            std::ranges::find(ids, chart.chart_id) == ids.end())
            ids.push_back(chart.chart_id);
    }
    return ids;
}

namespace {

// Whether the chart shows the symbol, which is given in its normal form.
bool shows_symbol(int chart_id, const QString& symbol, std::span<const ChartShowing> charts) {
    if (symbol.isEmpty() || chart_id <= 0)
        return false;
    // Only the first entry with this id is looked at, so ids are expected to be unique among the
    // charts.
    const auto it = std::ranges::find(charts, chart_id, &ChartShowing::chart_id);
    return it != charts.end() && normalized_symbol(it->symbol) == symbol;
}

} // namespace

bool chart_id_matches_symbol(int chart_id, const QString& symbol_text,
                             std::span<const ChartShowing> charts) {
    return shows_symbol(chart_id, normalized_symbol(symbol_text), charts);
}

int preferred_trade_chart_id(const QString& symbol_text, const TradeChartChoice& choice) {
    const QString symbol = normalized_symbol(symbol_text);
    // An absent id, and the 0 that stands for no chart, both fail here, so the steps below need no
    // checks of their own.
    const auto usable = [&](std::optional<int> id) {
        return id && shows_symbol(*id, symbol, choice.charts);
    };
    if (usable(choice.order_chart_id))
        return *choice.order_chart_id;
    if (usable(choice.managed_chart_id))
        return *choice.managed_chart_id;
    const std::span<const int> snapshot = choice.snapshot_chart_ids;
    // Lines that already stand somewhere do not follow the trader to another chart. If charts 3
    // and 5 show the symbol, the lines are on 3 and the last click was on 5, this step is passed
    // over and 3 is returned below.
    if (usable(choice.last_interacted_chart_id) &&
        (snapshot.empty() ||
         std::ranges::find(snapshot, choice.last_interacted_chart_id) != snapshot.end()))
        return choice.last_interacted_chart_id;
    for (const int id : snapshot) {
        if (usable(id))
            return id;
    }
    // The lowest of the fallbacks that shows the symbol.
    std::optional<int> fallback;
    for (const int id : choice.fallback_chart_ids) {
        // Comparing ids first saves the chart lookup for those that could not win: of 7, 4 and 9,
        // all showing the symbol, 4 is kept without looking up 9.
        if ((!fallback || id < *fallback) && usable(id))
            fallback = id;
    }
    if (fallback)
        return *fallback;
    // Without this, an empty symbol would match a chart whose own symbol is empty.
    if (symbol.isEmpty())
        return 0;
    const auto first = std::ranges::find_if(choice.charts, [&](const ChartShowing& chart) {
        return chart.chart_id > 0 && normalized_symbol(chart.symbol) == symbol;
    });
    return first == choice.charts.end() ? 0 : first->chart_id;
}

} // namespace morvane
