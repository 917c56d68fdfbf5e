/*
 * Checks which one chart is chosen for a position, with a table of cases in order of precedence,
 * and how charts are matched to a symbol and listed. Both tests pass plain lists of chart numbers
 * and symbols, so they need neither a host nor a view.
 */
#include "trading/lines/trade_chart_routing.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// A field that a case leaves out keeps its default, which stands for no such chart. The
// initialisers must name the fields in the order declared here. An expected 0 means that no chart
// is chosen.
struct RoutingCase {
    const char* name;
    std::vector<ChartShowing> charts;
    int last_interacted = 0;
    std::optional<int> order_chart;
    std::optional<int> managed_chart;
    std::vector<int> snapshot;
    std::vector<int> fallback;
    int expected = 0;
};

TEST(TradeChartRouting, APositionGoesToTheFirstChartOfItsRulesThatShowsItsSymbol) {
    const std::vector<ChartShowing> three = {{1, "EURUSD"}, {2, "EURUSD"}, {3, "EURUSD"}};
    const std::vector<ChartShowing> moved = {{1, "EURUSD"}, {2, "EURUSD"}, {3, "XAUUSD"}};
    // With moved, chart 3 shows another symbol, so a rule that names it must give way to the next.
    // Order matters in one list and not in the other: a snapshot of {2, 1} yields 2, its first,
    // while a fallback of {3, 2, 1} yields 1, the lowest that shows the symbol.
    const RoutingCase cases[] = {
        {.name = "the order's chart over the chart last touched",
         .charts = three,
         .last_interacted = 2,
         .order_chart = 3,
         .expected = 3},
        {.name = "the order's chart no longer shows the symbol",
         .charts = moved,
         .last_interacted = 2,
         .order_chart = 3,
         .expected = 2},
        {.name = "the money management's chart next",
         .charts = three,
         .last_interacted = 2,
         .managed_chart = 1,
         .expected = 1},
        {.name = "the chart last touched, among those that hold the lines",
         .charts = three,
         .last_interacted = 1,
         .snapshot = {2, 1},
         .expected = 1},
        {.name = "the chart last touched holds none of the lines",
         .charts = three,
         .last_interacted = 3,
         .snapshot = {2, 1},
         .expected = 2},
        {.name = "the lowest fallback that shows the symbol",
         .charts = moved,
         .last_interacted = 3,
         .snapshot = {3},
         .fallback = {3, 2, 1},
         .expected = 1},
        {.name = "else the symbol's first chart",
         .charts = {{4, "XAUUSD"}, {5, "EURUSD"}, {6, "EURUSD"}},
         .snapshot = {4},
         .expected = 5},
        {.name = "no chart shows the symbol",
         .charts = {{1, "XAUUSD"}},
         .last_interacted = 1,
         .order_chart = 1,
         .expected = 0},
    };
    for (const RoutingCase& c : cases) {
        TradeChartChoice choice{.charts = c.charts,
                                .last_interacted_chart_id = c.last_interacted,
                                .order_chart_id = c.order_chart,
                                .managed_chart_id = c.managed_chart,
                                .snapshot_chart_ids = c.snapshot,
                                .fallback_chart_ids = c.fallback};
        // The padded lower-case symbol makes each case depend on trimming and on ignoring case as
        // well.
        EXPECT_EQ(preferred_trade_chart_id(" eurusd ", choice), c.expected) << c.name;
    }
}

TEST(TradeChartRouting, TheChartsOfASymbolAreListedOnceInPanelOrder) {
    const std::vector<ChartShowing> charts = {
        {3, "eurusd"}, {0, "EURUSD"}, {1, "XAUUSD"}, {3, "EURUSD"}, {2, " EURUSD "}};
    // Chart 3 is listed twice and kept at its first place, 0 is not taken as a chart, 1 shows
    // another symbol, and 2 matches despite its spaces. The result keeps the order of the list and
    // is not sorted.
    EXPECT_EQ(candidate_chart_ids_for_symbol("EurUsd", charts), (std::vector<int>{3, 2}));
    EXPECT_TRUE(candidate_chart_ids_for_symbol(" ", charts).empty());
    EXPECT_TRUE(chart_id_matches_symbol(2, "eurusd", charts));
    EXPECT_FALSE(chart_id_matches_symbol(1, "EURUSD", charts));
    EXPECT_FALSE(chart_id_matches_symbol(9, "EURUSD", charts));
    // Chart 0 is in the list with this very symbol and still does not match, which leaves 0 free
    // to mean no chart.
    EXPECT_FALSE(chart_id_matches_symbol(0, "EURUSD", charts));
}

} // namespace
} // namespace morvane
