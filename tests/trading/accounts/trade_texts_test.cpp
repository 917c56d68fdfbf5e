// The texts of the trade tables.
#include "support/testing.h"
#include "trading/accounts/trade_texts.h"

#include <cmath>

namespace morvane {
namespace {

// The cases walk through the sources of the decimals. A numeric string counts, while -1 and a
// boolean are passed over for point or tick_size: 0.001 gives 3 and 0.25 gives 2. With no figure
// in the row, the symbol decides.
TEST(TradeTexts, PricesTakeTheDecimalsOfTheirSymbol) {
    const struct {
        Json row;
        const char* symbol;
        int digits;
    } cases[] = {
        {Json{{"digits", "3"}}, "EURUSD", 3},
        {Json{{"digits", -1}, {"point", 0.001}}, "EURUSD", 3},
        {Json{{"digits", true}, {"tick_size", 0.25}}, "US30", 2},
        {Json::object(), "USDJPY", 3},
        {Json::object(), "EURUSD", 5},
        {Json::object(), ":XAUUSD", 2},
        {Json::object(), "US30", 2},
        {Json{{"point", 1}}, "US30", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(live_trade_price_digits(c.row, c.symbol), c.digits) << c.symbol;
    // The row is empty here, and the 4 decimals come from the answer of the callback.
    EXPECT_EQ(live_trade_price_digits(Json::object(), "ABC",
                                      [](const QString&) { return Json{{"digits", 4}}; }),
              4);

    // Trailing zeros after the decimal point are dropped, while 1.123456 is rounded to the
    // symbol's five decimals.
    EXPECT_EQ(format_live_trade_price_text(1.10000, {}, "EURUSD"), "1.1");
    EXPECT_EQ(format_live_trade_price_text(1.123456, {}, "EURUSD"), "1.12346");
    // With no decimals the zeros belong to the number itself and have to stay.
    EXPECT_EQ(format_live_trade_price_text(2000, Json{{"point", 1}}, "US30"), "2000");
    // Zero and NaN count as no price, but a negative figure is shown.
    EXPECT_EQ(format_live_trade_price_text(0, {}, "EURUSD"), "-");
    EXPECT_EQ(format_live_trade_price_text(std::nan(""), {}, "EURUSD"), "-");
    EXPECT_EQ(format_trade_price_text(-3), "-3");
    EXPECT_EQ(format_trade_price_text(std::nullopt), "-");
}

TEST(TradeTexts, MoneyAndPercentTellMissingFromZero) {
    EXPECT_EQ(format_trade_account_money_text(1e-13), "0.00");
    // The flag adds a plus to gains; a loss carries its minus.
    EXPECT_EQ(format_trade_account_money_text(-0.5, true), "-0.50");
    EXPECT_EQ(format_trade_account_money_text(12.3, true), "+12.30");
    EXPECT_EQ(format_trade_account_money_text(12.3), "12.30");
    // A missing amount is a long dash in the account texts and a hyphen in the table.
    EXPECT_EQ(format_trade_account_money_text(std::nullopt), "—");
    EXPECT_EQ(format_trade_table_money_text(std::nullopt), "-");
    EXPECT_EQ(format_trade_percent_text(245.184), "245.18%");
    EXPECT_EQ(format_trade_percent_text(INFINITY), "∞");
}

TEST(TradeTexts, TimesInSecondsAndMillisecondsAgree) {
    EXPECT_EQ(coerce_trade_timestamp_seconds(1'768'392'000.0), 1'768'392'000);
    EXPECT_EQ(coerce_trade_timestamp_seconds(1'768'392'000'000.0), 1'768'392'000);
    // Half a second goes to the even neighbour: a remainder of 0.5 after second 0 gives 0, while
    // 1.5 gives 2.
    EXPECT_EQ(coerce_trade_timestamp_seconds(1'768'392'000'500.0), 1'768'392'000);
    EXPECT_EQ(coerce_trade_timestamp_seconds(1'768'392'001'500.0), 1'768'392'002);
    EXPECT_EQ(format_trade_time_text(1'768'392'000'000.0, "utc"), "2026-01-14 12:00:00");
    EXPECT_EQ(format_trade_clock_text(1'768'392'000.0, "utc"), "12:00:00");
    EXPECT_EQ(format_trade_time_text(0, "utc"), "-");
    EXPECT_EQ(format_trade_time_text(-5, "utc"), "-");
    EXPECT_EQ(format_broker_raw_time_text(1'768'392'000.0), "2026-01-14 12:00:00");
    // A zone that cannot be found falls back to the machine's.
    EXPECT_NE(format_trade_time_text(1'768'392'000.0, "Nowhere/Such"), "-");
}

TEST(TradeTexts, RiskComponentsFollowTheFormula) {
    const Json plain{
        {"money_management", {{"actual_risk", 10}, {"price_risk", 7}, {"commission_risk", 1}}}};
    // No spread is recorded, so it is what remains of the actual risk: 10 - 7 - 1 = 2.
    EXPECT_EQ(format_trade_mm_risk_component_text(plain, "spread"), "2.00");
    EXPECT_EQ(format_trade_mm_risk_component_text(plain, "total"), "10.00");
    Json dynamic = plain;
    dynamic["money_management"]["spread_risk"] = 0.5;
    // Under this formula the total is the sum of the parts, 7 + 1 + 0.5 = 8.5, and no longer the
    // actual risk of 10.
    dynamic["money_management"]["risk_formula"] = "dynamic_risk_components_v2";
    EXPECT_EQ(format_trade_mm_risk_component_text(dynamic, "total"), "8.50");
    // The row's own figures stand in for what its risk record lacks.
    const Json flat{{"risk_actual", 10}, {"price_risk", 7}, {"commission_risk", 1}};
    EXPECT_EQ(format_trade_mm_risk_component_text(flat, "price"), "7.00");
    EXPECT_EQ(format_trade_mm_risk_component_text(flat, "spread"), "2.00");
    // A price risk given per lot is scaled by the row's volume: 35 * 0.2 = 7.
    const Json per_lot{{"money_management", {{"actual_risk", 10}, {"price_risk_per_lot", 35}}},
                       {"volume", 0.2}};
    EXPECT_EQ(format_trade_mm_risk_component_text(per_lot, "price"), "7.00");
    EXPECT_EQ(format_trade_mm_risk_component_text(per_lot, "volume"), "0.20");

    const Json none = Json::object();
    EXPECT_EQ(format_trade_mm_risk_component_text(none, "price"), "-");
    EXPECT_EQ(format_trade_mm_risk_component_text(none, "spread"), "-");
    EXPECT_EQ(format_trade_mm_calc_time_text(none), "-");
    EXPECT_EQ(trade_mm_risk_tooltip(none), "");
    // The time is also found under a camel-case key, and a tiny figure keeps its decimals.
    EXPECT_EQ(format_trade_mm_calc_time_text(Json{{"riskCalculationMs", 0.0042}}), "0.0042 ms");
    EXPECT_TRUE(trade_mm_risk_tooltip(plain).startsWith("Symbol: -\nPrice Risk: 7.00"));
}

TEST(TradeTexts, ProfitColoursFollowTheSignAndTheTheme) {
    EXPECT_EQ(trade_pl_cell_color(true, true), "#15803D");
    EXPECT_EQ(trade_pl_cell_color(false, false), "#FB7185");
    // Without a known sign there is no colour at all, so the caller has to handle an empty result.
    EXPECT_EQ(trade_pl_cell_color(std::nullopt, false), std::nullopt);
    // Spaces round the reason do not hinder the match.
    EXPECT_EQ(trade_hit_row_color(" TP ", false), "#4ADE80");
    EXPECT_EQ(trade_hit_row_color("manual", true), std::nullopt);
}

} // namespace
} // namespace morvane
