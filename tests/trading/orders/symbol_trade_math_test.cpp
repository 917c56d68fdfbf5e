/*
 * Checks how trade figures for a symbol are worked out and how a stop distance turns into money at
 * risk. Local figures come from a stored row or a built-in demo specification, and the connected
 * tests lay a reply or its costs over such local figures. The risk tests need no symbol and pass
 * their figures directly.
 */
#include "data/market/symbol_records.h"
#include "support/testing.h"
#include "trading/demo/symbol_spec.h"
#include "trading/model/row_readers.h"
#include "trading/orders/symbol_trade_math.h"

namespace morvane {
namespace {

TEST(LocalTradeMath, TheStoredRowWinsAndTheDemoSpecificationFillsTheGaps) {
    // One pip is ten points here, so a tick value of 1.0 gives a pip value of 10.0.
    const auto eurusd = symbol_metadata_trade_math(ChartSymbolMetadata{"EURUSD", 5, 0.00001, 1.0},
                                                   demo::built_in_spec("EURUSD"));
    ASSERT_TRUE(eurusd);
    EXPECT_DOUBLE_EQ(eurusd->pip_size, 0.0001);
    EXPECT_DOUBLE_EQ(eurusd->tick_value(), 1.0);
    EXPECT_DOUBLE_EQ(eurusd->pip_value, 10.0);
    EXPECT_TRUE(eurusd->from_stored_metadata);

    const auto gold = symbol_metadata_trade_math(std::nullopt, demo::built_in_spec("XAUUSD"));
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->digits, 2);
    EXPECT_DOUBLE_EQ(gold->pip_size, 0.01);
    EXPECT_FALSE(symbol_metadata_trade_math(std::nullopt, std::nullopt));
    // The zero in the row cannot be filled without a specification, so there is no result.
    EXPECT_FALSE(symbol_metadata_trade_math(ChartSymbolMetadata{"X", 5, 0.00001, 0}, std::nullopt));
}

TEST(ConnectedTradeMath, KeepsKnownDigitsWhenAReplyNamesNone) {
    const auto local =
        symbol_metadata_trade_math(std::nullopt, demo::built_in_spec("EURUSD")).value();
    // The parsed fields tell an absent digits key from an explicit 0; only the absent one keeps
    // the local 5.
    SymbolTradeInfo silent{.point = 0.00001};
    silent.fields = Json::parse(R"({"point": 0.00001})");
    EXPECT_EQ(connected_trade_math(local, silent, std::nullopt).digits, 5);
    SymbolTradeInfo whole{.digits = 0, .point = 1};
    whole.fields = Json::parse(R"({"digits": 0, "point": 1})");
    EXPECT_EQ(connected_trade_math(local, whole, std::nullopt).digits, 0) << "an explicit 0 stands";

    // A commission reported as a negative charge comes out positive, and the volume limit stays
    // local.
    const SymbolTradeMath costs =
        connected_trade_math(local, std::nullopt, SymbolCosts{.commission_per_lot = -3.5});
    EXPECT_DOUBLE_EQ(costs.commission_per_lot, 3.5);
    EXPECT_DOUBLE_EQ(costs.volume_max, 100.0);
}

TEST(ConnectedTradeMath, TakesTheFirstPositivePipValueOfACostsReply) {
    const auto local =
        symbol_metadata_trade_math(std::nullopt, demo::built_in_spec("EURUSD")).value();
    // Values that are not positive numbers are passed over, numeric text is accepted, and the
    // local pip value remains when nothing fits.
    for (const auto& [reply, expected] : std::vector<std::pair<const char*, double>>{
             {R"({"pip_value_per_lot": 9.5, "pip_value": 4})", 9.5},
             {R"({"pip_value_per_lot": -1, "pip_value": 8.5})", 8.5},
             {R"({"symbol_info": {"pip_value_per_lot": 7.5}})", 7.5},
             {R"({"pip_value": "0", "symbol_info": {"pip_value": "6.5"}})", 6.5},
             {R"({"pip_value": "nan"})", local.pip_value}}) {
        const SymbolCosts costs = symbol_costs_from(Json::parse(reply));
        EXPECT_DOUBLE_EQ(connected_trade_math(local, std::nullopt, costs).pip_value_per_lot,
                         expected)
            << reply;
    }
}

TEST(RiskMoney, PricesTheStopByTheFirstKnownRule) {
    // 0.001 / 0.00001 is 100 points, times 1 per point and 0.5 lots makes 50.
    EXPECT_NEAR(compute_risk_money(1.1, 1.099, 0.5, {.point = 0.00001, .point_value_usd = 1}).money,
                50, 1e-9);
    // A distance of 10 is 1000 ticks, and 1000 * 1 * 0.1 makes 100.
    EXPECT_NEAR(compute_risk_money(2000, 1990, 0.1, {.tick_size = 0.01, .tick_value = 1}).money,
                100, 1e-9);
    EXPECT_NEAR(compute_risk_money(2000, 1990, 0.1, {.trade_contract_size = 100}).money, 100, 1e-9);
    // Without a stop distance, or without volume as below, the result is the default one.
    EXPECT_EQ(compute_risk_money(1.1, 1.1, 1, {.point = 0.00001, .point_value_usd = 1}),
              RiskMoney{});
    EXPECT_EQ(compute_risk_money(1.1, 1.0, 0, {.point = 0.00001, .point_value_usd = 1}),
              RiskMoney{});
}

} // namespace
} // namespace morvane
