/*
 * Builds closed trades by hand and checks how each is turned into a chart drawing: which kind it
 * gets, how many reward levels show, what its markers, dots and colours are. Every test starts
 * from trade(), adjusts the row where the case needs it, and passes it either to the call that
 * draws one row or to the one that picks the drawings for one chart. No store, clock or window is
 * involved.
 */
#include "support/testing.h"
#include "trading/history/history_overlays.h"

namespace morvane {
namespace {

constexpr EpochMillis OPENED = 1'700'000'000'000;

// The stops are stamped one second apart, the first a second after the opening, so {0, 1.0950}
// puts 1.0950 at OPENED + 2000 ms. Position 7 and the entry of 1.1 are relied on by the tests
// below.
HistoryRow trade(Side side, double exit, std::vector<double> stops = {1.0950}, double profit = 10) {
    HistoryRow row{.trade = {.position = 7,
                             .symbol = "gpbusd",
                             .side = side,
                             .volume = 1,
                             .entry_price = 1.1,
                             .exit_price = exit,
                             .profit = profit,
                             .open_time_msc = OPENED,
                             .close_time_msc = OPENED + 60'000}};
    EpochMillis time = OPENED;
    for (const double stop : stops)
        row.levels.sl_trace.push_back({.time_msc = time += 1000, .value = stop});
    return row;
}

TEST(HistoryOverlays, RewardLevelsReachTheBestPriceOfTheTrade) {
    struct Case {
        double exit;
        std::vector<double> partials;
        int wanted;
    };
    // The risk is 1.1 - 1.0950 = 0.005. An exit of 1.1120 is 2.4 risks away and shows 2 levels, an
    // exit below the entry still shows 1, and 1.1300, 6 risks away, shows 3. In the last case the
    // exit gained nothing, but a partial close at 1.1105 reached 2.1 risks.
    for (const auto& [exit, partials, wanted] : std::initializer_list<Case>{
             {1.1120, {}, 2}, {1.0990, {}, 1}, {1.1300, {}, 3}, {1.0960, {1.1105}, 2}}) {
        HistoryRow row = trade(Side::Buy, exit);
        for (const double price : partials)
            row.trade.partials.push_back({.volume = 0.5, .price = price});
        const auto item = trade_history_overlay_item_for_row(row, false, 0, true).value();
        EXPECT_EQ(item.kind, "rr");
        EXPECT_EQ(item.tp_levels_visible, wanted) << exit;
        // The width asked for was 0 candles, which is raised to 1.
        EXPECT_EQ(item.candles, 1);
        EXPECT_EQ(item.symbol, "GBPUSD");
    }
}

TEST(HistoryOverlays, TheFirstPositiveStopDrawsAndTheLaterOnesAreDots) {
    const auto item = trade_history_overlay_item_for_row(
                          trade(Side::Buy, 1.11, {0, 1.0950, 1.0990}), true, 5, false)
                          .value();
    EXPECT_EQ(item.stop, 1.0950);
    // Points carry seconds, not milliseconds. The 0 took the first second, so the drawn stop is at
    // second 2 and is itself the first dot.
    EXPECT_EQ(item.sl_points,
              (QList<HistoryTradePoint>{{1'700'000'002, 1.0950}, {1'700'000'003, 1.0990}}));
    EXPECT_TRUE(item.highlighted);
    EXPECT_EQ(item.candles, 5);
    // A stop that never moved has no dots.
    EXPECT_TRUE(trade_history_overlay_item_for_row(trade(Side::Buy, 1.11, {1.0950}), false, 3, true)
                    ->sl_points.empty());

    // A net result of exactly 0 is neutral, and its levels are red.
    const auto even =
        trade_history_overlay_item_for_row(trade(Side::Buy, 1.1, {1.09}, 0), false, 3, true)
            .value();
    EXPECT_EQ(even.result_color, "#6B7280");
    EXPECT_EQ(even.rr_line_color, "#DC2626");
}

TEST(HistoryOverlays, ATradeWithoutAStopIsLinkedMarkers) {
    const auto item =
        trade_history_overlay_item_for_row(trade(Side::Sell, 1.09, {}), false, 3, false).value();
    EXPECT_EQ(item.kind, "no_sl");
    EXPECT_EQ(item.entry_marker_text, QString::fromUtf8("▼"));
    EXPECT_EQ(item.close_marker_text, QString::fromUtf8("▲"));
    EXPECT_EQ(item.link_color, "#FFD54A");
}

TEST(HistoryOverlays, EachChartGetsTheDrawableTradesOfItsSymbol) {
    HistoryRow undrawable = trade(Side::Buy, 1.11);
    // Without a close time a trade cannot be drawn.
    undrawable.trade.close_time_msc = 0;
    HistoryRow other = trade(Side::Buy, 1.11);
    other.trade.symbol = "EURUSD";
    const std::vector rows{trade(Side::Buy, 1.11), undrawable, other};
    EXPECT_EQ(trade_history_overlays_for_symbol(rows, "GBPUSD", 7, 3, true).size(), 1u);
    // The 7 is the position to highlight, the one trade() gives its rows.
    EXPECT_TRUE(trade_history_overlays_for_symbol(rows, "GBPUSD", 7, 3, true)[0].highlighted);
    EXPECT_TRUE(trade_history_overlays_for_symbol(rows, "XAUUSD", 0, 3, true).empty());
    EXPECT_TRUE(trade_history_overlays_for_symbol(rows, " ", 0, 3, true).empty());
}

} // namespace
} // namespace morvane
