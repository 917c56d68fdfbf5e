/*
 * Checks the sizing rules as plain functions on fixed numbers, with no server or account. The
 * early tests take the steps one by one: price tolerance, volume grid, choice of volume, side and
 * default take-profit. The later ones call plan_risk_trade on inputs built by eurusd() and change
 * one or two fields each. It returns either a plan, with side, entry, volume and a record of the
 * sizing, or a refusal whose text is compared word for word.
 */
#include "support/testing.h"
#include "trading/orders/risk_sizing_policy.h"

#include <cmath>

namespace morvane {
namespace {

// With a point the tolerance is a quarter of it, 0.00001 / 4. Without one it is the price times
// 1e-9, so 2000 gives 0.000002. Where neither is usable, NaN included, 1e-9 is left, so the result
// does not drop to zero.
TEST(PriceTolerance, ComesFromThePointElseFromThePrice) {
    EXPECT_DOUBLE_EQ(price_tolerance_from_point(1.1, 0.00001), 0.0000025);
    EXPECT_DOUBLE_EQ(price_tolerance_from_point(2000, 0), 0.000002);
    EXPECT_DOUBLE_EQ(price_tolerance_from_point(0, 0), 1e-9);
    EXPECT_DOUBLE_EQ(price_tolerance_from_point(std::nan(""), std::nan("")), 1e-9);
}

TEST(VolumeGrid, OffersTheNeighboursOfTheTarget) {
    // 0.237 lies between steps 23 and 24, and one more step is offered on each side. Minimum and
    // maximum are added as well, in ascending order.
    EXPECT_EQ(volume_candidates_for_target(0.237, 0.01, 100, 0.01),
              (std::vector<double>{0.01, 0.22, 0.23, 0.24, 0.25, 100}));
    // 0.01 is listed once although it is both the minimum and the next step above the target.
    EXPECT_EQ(volume_candidates_for_target(0.005, 0.01, 100, 0.01),
              (std::vector<double>{0.01, 0.02, 100}));
    // A maximum of 0 adds no entry of its own, and here nothing above the target is offered.
    EXPECT_EQ(volume_candidates_for_target(0.2, 0, 0, 0.05), (std::vector<double>{0.05, 0.15, 0.2}))
        << "a step without a minimum is the minimum";
    for (const auto& [step, decimals] :
         std::vector<std::pair<double, int>>{{0.01, 2}, {0.1, 1}, {0.005, 3}, {2.5, 1}, {1, 0}})
        EXPECT_EQ(volume_decimals_from_step(step), decimals) << step;
}

TEST(VolumeChoice, TakesTheLargestRiskWithinTheTargetElseTheSmallestAbove) {
    // One lot risks 100, so 0.24 would lose 24.0, over the 23.7 allowed, and 0.23 is taken.
    const auto choice = choose_volume_for_risk(0.237, 23.7, 100, 0.01, 100, 0.01);
    ASSERT_TRUE(choice);
    EXPECT_DOUBLE_EQ(choice->volume, 0.23);
    EXPECT_DOUBLE_EQ(choice->actual_risk, 23.0);

    // Even the minimum of 0.01 risks 1.0, twice the target of 0.5. It is still returned, so
    // whether that excess is acceptable has to be decided by the caller.
    const auto above = choose_volume_for_risk(0.005, 0.5, 100, 0.01, 100, 0.01);
    ASSERT_TRUE(above);
    EXPECT_DOUBLE_EQ(above->volume, 0.01);
    EXPECT_DOUBLE_EQ(above->actual_risk, 1.0);

    // Float arithmetic leaves the target a hair below the grid point: the point still wins.
    const auto hair = choose_volume_for_risk(0.24999999999999978, 25, 100, 0.01, 100, 0.01);
    // Rounding the target volume down would give 0.24. The 0.25 above it is chosen because its
    // risk is exactly the 25 allowed.
    ASSERT_TRUE(hair);
    EXPECT_DOUBLE_EQ(hair->volume, 0.25);

    // A zero volume or a risk that is not a number gives no choice at all, not the minimum volume.
    EXPECT_FALSE(choose_volume_for_risk(0, 10, 100, 0.01, 100, 0.01));
    EXPECT_FALSE(choose_volume_for_risk(0.1, std::nan(""), 100, 0.01, 100, 0.01));
}

TEST(TradeSide, AMagicTradeTakesItsDrawnLevelsAndAParallelTradeThePrice) {
    EXPECT_EQ(risk_trade_market_side_from_levels("magic", 1.1, 1.09, 1.05, 0.00001).side, Side::Buy)
        << "below the drawn entry, even with the price under the stop";
    // The kind is read without padding or case. No entry is passed: the stop at 1.2 is compared
    // with the price of 1.1.
    EXPECT_EQ(risk_trade_market_side_from_levels(" Parallel", {}, 1.2, 1.1, 0.00001).side,
              Side::Sell);
    // The gap of 0.0000002 is far below a quarter of a point, so neither side is clear.
    EXPECT_EQ(risk_trade_market_side_from_levels("parallel", {}, 1.1000002, 1.1, 0.00001).error,
              "Stop line is too close to current market price. Move it clearly above or below "
              "price.");
    EXPECT_EQ(risk_trade_market_side_from_levels("magic", 1.1, 1.1, 1.1, 0.00001).error,
              "Entry and stop are too close. Draw a clear risk distance.");
    EXPECT_EQ(risk_trade_market_side_from_levels("magic", {}, 1.1, 0, 0.00001).error,
              "No valid market price available for this trade.");
}

TEST(DefaultTakeProfit, LiesRBeyondTheEntryRoundedAsThePriceIs) {
    const MoneyManagementPayload two_r{.default_tp_enabled = true, .default_tp_value = 2};
    // The risk is 0.002 and two of them above 1.1 make 1.104. The comparison is exact, so the
    // value has to come back rounded.
    EXPECT_EQ(risk_trade_default_tp_price(1.1, 1.098, Side::Buy, 5, 0.00001, two_r), 1.104);
    EXPECT_FALSE(risk_trade_default_tp_price(1.1, 1.098, Side::Buy, 5, 0.00001, {}));
    EXPECT_FALSE(risk_trade_default_tp_price(1.1, 1.098, Side::Buy, 5, 0.00001,
                                             {.default_tp_enabled = true, .default_tp_value = 0}));
    // Unknown digits: a point below 1 gives the decimals, and without a point nothing is rounded.
    EXPECT_EQ(risk_trade_default_tp_price(1.1, 1.09876, Side::Buy, 0, 0.00001, two_r), 1.10248);
    EXPECT_DOUBLE_EQ(*risk_trade_default_tp_price(1.1, 1.09876, Side::Buy, 0, 0, two_r), 1.10248);
}

// A buy or sell of EURUSD at a fixed risk of 50, with the drawn entry at 1.1 and no chart price. A
// stop 0.002 away is 20 steps of 0.0001 at 10 each, so 200 a lot.
RiskTradeInputs eurusd(double stop, double bid, double ask) {
    return {.symbol = "EURUSD",
            .stop = stop,
            .entry = 1.1,
            .local = SymbolMetadataTradeMath{5, 0.00001, 1, 0.0001, 10, false},
            .tick = {bid, ask, 0},
            .chart_last = 0,
            .settings = {.risk_value = 50}};
}

TEST(RiskTrade, SizesFromTheStopDistanceWithBoost) {
    RiskTradeInputs in = eurusd(1.098, 1.1, 1.1);
    // The boost raises the cost of a lot from 200 to 220. 50 / 220 is 0.227, so 0.22 is taken and
    // risks 48.40; 0.23 would risk 50.60.
    in.settings.boost_pct = 10;
    const auto plan = plan_risk_trade(in);
    ASSERT_TRUE(plan) << plan.error().message.toStdString();
    EXPECT_EQ(plan->side, Side::Buy);
    EXPECT_DOUBLE_EQ(plan->volume->volume, 0.22);
    EXPECT_NEAR(plan->volume->actual_risk, 48.40, 1e-9);
    EXPECT_NEAR(plan->risk_sizing_meta->risk_per_lot, 200, 1e-9);
    EXPECT_NEAR(plan->risk_sizing_meta->risk_per_lot_total, 220, 1e-9);
    // at() throws on a missing key, so the key has to be written even when no default take-profit
    // is set.
    EXPECT_EQ(plan->risk_sizing_meta->to_json().at("risk_default_tp"), nullptr);
}

TEST(RiskTrade, TheChartsPriceReplacesAQuoteBeyondTheGap) {
    RiskTradeInputs in = eurusd(1.0990, 1.1000, 1.1002);
    // 1.1015 is 0.0013 above the ask and takes its place; 1.1009 is only 0.0007 above it and does
    // not. The drawn entry of 1.1 is used in neither case.
    in.chart_last = 1.1015;
    EXPECT_DOUBLE_EQ(plan_risk_trade(in)->entry, 1.1015);
    in.chart_last = 1.1009;
    EXPECT_DOUBLE_EQ(plan_risk_trade(in)->entry, 1.1002) << "within the gap the ask stands";
}

TEST(RiskTrade, PendingOrdersKeepTheirDistanceFromTheQuote) {
    RiskTradeInputs in = eurusd(1.0990, 1.1002, 1.1002);
    in.order_type = RiskOrderType::Stop;
    // 8 points above the ask. The stops level of 10 and one more point are needed, so 12 points at
    // 1.10032 pass.
    in.entry = 1.10028;
    in.info = SymbolTradeInfo{.digits = 5, .point = 0.00001, .stops_level = 10};
    EXPECT_EQ(plan_risk_trade(in).error().message,
              "BUY STOP entry must be above current Ask (1.10020).");
    in.entry = 1.10032;
    EXPECT_TRUE(plan_risk_trade(in));
}

TEST(RiskTrade, PercentRiskNeedsAnAccountValue) {
    RiskTradeInputs in = eurusd(1.098, 1.1, 1.1);
    in.settings = {.risk_mode = RiskMode::Percent, .risk_value = 1};
    EXPECT_EQ(plan_risk_trade(in).error().message,
              "Account balance/equity is not available for percent risk mode.");
    // 1 percent of 5000 is 50. The plan also keeps the account value that the percentage was taken
    // of.
    in.balance = 5000;
    const auto plan = plan_risk_trade(in);
    ASSERT_TRUE(plan);
    EXPECT_DOUBLE_EQ(plan->target_risk, 50.0);
    EXPECT_EQ(plan->risk_sizing_meta->risk_account_value, 5000.0);
}

TEST(RiskTrade, RefusesWhatCannotBeSized) {
    RiskTradeInputs in = eurusd(1.098, 1.1, 1.1);
    in.local.reset();
    // Digits and a point alone do not say what a move is worth in money, so there is nothing to
    // size with.
    in.info = SymbolTradeInfo{.digits = 5, .point = 0.00001};
    EXPECT_EQ(plan_risk_trade(in).error().message,
              "Cannot calculate monetary risk for EURUSD. Proxy returned no valid pip/tick value.");
    in = eurusd(1.098, 0, 0);
    // There is no chart price to fall back on either. The whole refusal is compared, including its
    // time of ten seconds.
    EXPECT_EQ(plan_risk_trade(in).error(),
              (RiskRefusal{"No valid market price available for EURUSD.", Millis(10000)}));
    in = eurusd(std::nan(""), 1.1, 1.1);
    EXPECT_FALSE(plan_risk_trade(in));
}

} // namespace
} // namespace morvane
