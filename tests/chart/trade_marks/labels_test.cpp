/*
 * Checks the texts and prices that trade levels show, by direct calls on hand-built shapes, with
 * no chart view involved. The tests go in layers: a bare number becomes text, a price distance
 * becomes money on a position line, and then the same is done for the levels of a pending order,
 * which must also keep to their side of the order. The tables pair inputs with expected results,
 * and a loop prints the description or value of a row that fails.
 */
#include "chart/drawings/model/style_keys.h"
#include "chart/trade_marks/pending_level_policy.h"
#include "chart/trade_marks/trade_amount_policy.h"
#include "trade_shapes.h"

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

// Without a decimal count the precision follows the size of the number: two decimals at 1234.5,
// three at 0.0456, five at 0.001234, and a bare "0" at 1e-10. With a count of 2 the thousands are
// grouped, and negative zero must lose its sign.
TEST(TradeAmounts, FreeFormatAndBrokerCents) {
    struct Case {
        double value;
        std::optional<int> decimals;
        const char* text;
    };
    const Case cases[] = {
        {1234.5, std::nullopt, "+1234.50"},
        {-0.0456, std::nullopt, "-0.046"},
        {0.001234, std::nullopt, "+0.00123"},
        {0.0, std::nullopt, "0"},
        {1e-10, std::nullopt, "0"},
        {1234.5, 2, "+1,234.50"},
        {-0.0, 2, "0.00"},
        {-98765.432, 2, "-98,765.43"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trade_level_format_signed_amount(c.value, c.decimals), c.text) << c.value;
    // NaN has to come out as a plain number, since the text goes straight to the label.
    EXPECT_EQ(trade_level_format_amount(std::nan(""), std::nullopt), "0.00");
}

// The price stands beside the line because the label is made for a live price handed in
// separately; in this table it equals the line's own.
struct LabelCase {
    const char* what;
    drawings::DrawingShape line;
    drawings::DrawingShape entry;
    double price;
    const char* label;
};

// The amount is distance / point * point value * volume. For EURUSD that is 0.005 / 0.00001 = 500
// points, times 1, times 2 lots = 1000. A row without a volume counts as one lot. The yen fallback
// divides by the level's price, not the entry's: 50000 / 150.5 = 332.23, where 150 would give
// 333.33.
TEST(PositionLevelLabels, WorkedByHand) {
    const PriceFormat five{5, 0.00001};
    const LabelCase cases[] = {
        // 50 points of 0.00001 at 1 USD a point for 2 lots.
        {"EURUSD by its point value",
         position_line("a-sl", 1.0950, "sl", "'point': 0.00001, 'point_value_usd': 1, 'volume': 2"),
         position_line("a-entry", 1.1000, "entry"), 1.0950, "sl-1000.00"},
        // Gold: 2.5 dollars of 0.01 ticks worth 1 each, 0.1 lots.
        {"gold by tick value",
         position_line("g-tp", 2012.5, "tp",
                       "'symbol': 'XAUUSD', 'trade_tick_size': 0.01, 'trade_tick_value': 1, "
                       "'volume': 0.1"),
         position_line("g-entry", 2010.0, "entry", "'symbol': 'XAUUSD'"), 2012.5, "tp+25.00"},
        // USDJPY has no figures: 0.5 yen on a lot of 100000, in dollars at 150.
        {"USDJPY by the fallback", position_line("j-tp", 150.5, "tp", "'symbol': 'USDJPY'"),
         position_line("j-entry", 150.0, "entry", "'symbol': 'USDJPY'"), 150.5, "tp+332.23"},
        {"a dollar pair by the fallback", position_line("e-sl", 1.099, "sl"),
         position_line("e-entry", 1.1, "entry"), 1.099, "sl-100.00"},
        // A cross would come out in yen.
        {"a cross without figures", position_line("x-sl", 160.0, "sl", "'symbol': 'EURJPY'"),
         position_line("x-entry", 161.0, "entry", "'symbol': 'EURJPY'"), 160.0, "SL"},
        {"a broker account to the cent",
         position_line("b-tp", 1.2, "tp",
                       "'account_key': 'broker:local:5', 'point': 0.00001, "
                       "'point_value_usd': 1"),
         position_line("b-entry", 1.1, "entry"), 1.2, "tp+10,000.00"},
        {"a stop dragged into profit",
         position_line("p-sl", 1.101, "sl", "'point': 0.00001, 'point_value_usd': 1"),
         position_line("p-entry", 1.1, "entry"), 1.101, "sl+100.00"},
        {"a stop at the entry on a demo account",
         position_line("z-sl", 1.1, "sl", "'point': 0.00001, 'point_value_usd': 1"),
         position_line("z-entry", 1.1, "entry"), 1.1, "sl0"},
        {"no side", position_line("n-sl", 1.09, "sl", "'side': ''"),
         position_line("n-entry", 1.1, "entry", "'side': ''"), 1.09, "SL 1.09000"},
        {"not a currency pair", position_line("i-sl", 17000, "sl", "'symbol': 'NAS100'"),
         position_line("i-entry", 17100, "entry", "'symbol': 'NAS100'"), 17000, "SL"},
    };
    for (const LabelCase& c : cases) {
        // The entry is looked up in a list that also holds the level, so each row tests the
        // pairing before the amount.
        const drawings::ShapeList shapes = {c.entry, c.line};
        const drawings::DrawingShape* entry = trade_position_entry_shape(shapes, c.line);
        ASSERT_NE(entry, nullptr) << c.what;
        // The empty last argument means no symbol specs, which leaves the line's own figures or
        // the fallback.
        EXPECT_EQ(trade_position_live_level_label(c.line, entry, c.price, five, {}), c.label)
            << c.what;
    }
}

TEST(PositionLevelLabels, DemoSpecBeforeTheGuessAndNoEntryShowsThePrice) {
    const auto line = position_line("g-sl", 2000.0, "sl", "'symbol': 'XAUUSD'");
    const auto entry = position_line("g-entry", 2010.0, "entry", "'symbol': 'XAUUSD'");
    // The figures agree with one another: the ten dollars from 2010 to 2000 make 10 / 0.1 * 10 =
    // 1000 and also 10 * 100 = 1000.
    const SymbolSpecLookup specs = [](const QString& symbol) -> std::optional<TradeSymbolSpec> {
        if (symbol == "XAUUSD")
            return TradeSymbolSpec{0.1, 10.0, 100.0};
        return std::nullopt;
    };
    EXPECT_EQ(trade_position_live_level_label(line, &entry, 2000.0, {2, 0.01}, specs),
              "sl-1000.00");
    // With no entry there is no distance to price, so even a known spec gives way to the price in
    // the format's two digits.
    EXPECT_EQ(trade_position_live_level_label(line, nullptr, 2000.0, {2, 0.01}, specs),
              "SL 2000.00");
}

// The step is the level's own point if it has one, then the chart's step, then 0.01. So the target
// lands on 1.1 + 0.0001 although the chart's step is finer, and the sell's stop, with neither
// figure, on 1.1 + 0.01 = 1.11.
TEST(PendingLevels, StayAStepOnTheirSide) {
    const auto buy = pending_line("o", 1.1, "order", "'side': 'buy'");
    const auto sell_by_kind = pending_line("o", 1.1, "order", "'order_kind': 'sell_stop'");
    struct Case {
        const char* what;
        drawings::DrawingShape level;
        // Points at the two order shapes above, which must outlive the table; null stands for a
        // level whose order is not found, and leaves the price alone.
        const drawings::DrawingShape* order;
        double price;
        double chart_step;
        double kept;
    };
    const Case cases[] = {
        {"a buy's target below the order", pending_line("t", 0, "tp", "'point': 0.0001"), &buy,
         1.09, 0.00001, 1.1001},
        {"a buy's stop above it", pending_line("s", 0, "sl"), &buy, 1.2, 0.00001, 1.09999},
        {"a sell by its kind, stop below", pending_line("s", 0, "sl"), &sell_by_kind, 1.05, 0.0,
         1.11},
        {"a level where it may be", pending_line("s", 0, "sl"), &buy, 1.05, 0.00001, 1.05},
        {"the order line itself", buy, &buy, 0.5, 0.00001, 0.5},
        {"no order line", pending_line("s", 0, "sl"), nullptr, 1.2, 0.00001, 1.2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(*pending_constrain_level_price(c.level, c.order, c.price, c.chart_step),
                         c.kept)
            << c.what;
    // A price that is not a number yields no value at all, so a caller has to test the result
    // before it reads it.
    EXPECT_FALSE(pending_constrain_level_price(pending_line("s", 0, "sl"), &buy, std::nan(""), 0));
}

TEST(PendingLevels, LabelsTakeTheirSignFromTheRole) {
    const auto order = pending_line("o", 1.1, "order", "'side': 'buy', 'volume': 2");
    const auto target = pending_line("t", 0, "tp", "'point': 0.00001, 'point_value_usd': 1");
    const auto stop = pending_line("s", 0, "sl");
    // The broker part of the key is recognised behind a prefix too, and switches the amount to two
    // decimals with grouping: 0.01 / 0.00001 * 2 = 2,000.00.
    const auto broker_stop = pending_line("s", 0, "sl",
                                          "'account_key': 'x:broker:local:3', 'point': 0.00001, "
                                          "'point_value_usd': 1");
    // A target on the wrong side still reads as a gain.
    EXPECT_EQ(pending_level_live_label(target, &order, 1.099), "TP  P/L +200.00");
    // Without a point value the amount is the price distance.
    EXPECT_EQ(pending_level_live_label(stop, &order, 1.095), "SL  P/L -0.005");
    EXPECT_EQ(pending_level_live_label(broker_stop, &order, 1.09), "SL  P/L -2,000.00");
    // At the order's own price the badge loses its sign and takes a neutral stroke instead of one
    // for gain or loss.
    const auto zero = pending_level_live_badge(stop, &order, 1.1);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->text, "P/L 0");
    EXPECT_EQ(zero->stroke, "#9AA4B2");
    EXPECT_EQ(pending_level_live_label(stop, nullptr, 1.0), "SL");

    // Old badge values are put in first, so that the checks below show them being removed and not
    // merely never written.
    auto badged = stop;
    badged.style.set(keys::PROFIT_BADGE_TEXT, "old").set(keys::PROFIT_BADGE_FILL, "#000");
    const auto stored = with_pending_level_live_style(badged, &order, 1.095);
    EXPECT_EQ(stored.style.get(keys::TEXT), "SL  P/L -0.005");
    EXPECT_FALSE(stored.style.find(keys::PROFIT_BADGE_TEXT));
    EXPECT_FALSE(stored.style.find(keys::PROFIT_BADGE_FILL));
}

} // namespace
} // namespace morvane::test
