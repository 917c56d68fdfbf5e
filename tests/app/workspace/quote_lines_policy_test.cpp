/*
 * Follows a broker's quote from loosely written JSON to the texts shown for it. The quote is read
 * first, then its digits and point are settled from the quote itself, a lookup by symbol or the
 * prices, and these give the spread in points and the price text.
 */
#include "app/workspace/quote_lines_policy.h"
#include "support/json_literal.h"

namespace morvane {
namespace {

TEST(BrokerQuotes, PricesAreTheFirstUsableOnes) {
    const RealServerQuote short_keys =
        read_real_server_quote(json_literal("{']': 1.2, '{': '1.3'}"));
    EXPECT_EQ(short_keys.bid, 1.2);
    EXPECT_EQ(short_keys.ask, 1.3);
    // Zero, text and negative numbers are passed over, which leaves no bid, while the empty ask
    // gives way to the next key.
    const RealServerQuote poor = read_real_server_quote(
        json_literal("{'bid': 0, 'Bid': 'x', ']': -1, 'ask': '', 'Ask': 2}"));
    EXPECT_FALSE(poor.bid);
    EXPECT_EQ(poor.ask, 2);
    // The zero point is skipped in favour of tick_size.
    const RealServerQuote precise = read_real_server_quote(
        json_literal("{'Symbol': ' XAUUSD ', 'Digits': 2.0, 'point': 0, 'tick_size': 0.01}"));
    EXPECT_EQ(precise.symbol, "XAUUSD");
    EXPECT_EQ(precise.digits, 2);
    EXPECT_EQ(precise.point, 0.01);
    EXPECT_FALSE(read_real_server_quote(json_literal("[1, 2]")).bid);
}

TEST(BrokerQuotes, DigitsFromThePrices) {
    EXPECT_EQ(real_server_infer_digits({1.08345}), 5);
    EXPECT_EQ(real_server_infer_digits({156.0}), 0);
    // Nine decimals are cut to the limit of 8.
    EXPECT_EQ(real_server_infer_digits({0.123456789, 1.5}), 8);
    // Prices that are negative or not numbers don't count; -1.25 would otherwise give 2.
    EXPECT_EQ(real_server_infer_digits({-1.25, std::nan("")}), 0);
}

TEST(BrokerQuotes, SpreadInPoints) {
    struct Case {
        const char* quote;
        const char* spread;
        const char* bid_text;
    };
    // The spread is the difference divided by the point: 0.00012 / 0.00001 = 12. For whole prices
    // no decimals are shown, yet the point is 0.01, so 156 to 157 gives 100. Without an ask the
    // text is empty.
    const Case cases[] = {
        {"{'bid': 1.08345, 'ask': 1.08357}", "12", "1.08345"},
        {"{'bid': 1.08345, 'ask': 1.083575, 'digits': 5}", "12.5", "1.08345"},
        {"{'bid': 1.08345, 'ask': 1.0834534, 'digits': 5}", "0.34", "1.08345"},
        {"{'bid': 1.08345, 'ask': 1.083453, 'digits': 5}", "0.3", "1.08345"},
        {"{'bid': 156.10, 'ask': 156.35, 'point': 0.01}", "25", "156.10"},
        {"{'bid': 156, 'ask': 157}", "100", "156"},
        {"{'bid': 1.1, 'ask': 1.1}", "0", "1.1"},
        {"{'bid': 9876543, 'ask': 9876544}", "100", "9876543"},
        {"{'bid': 1.1}", "", "1.1"},
    };
    for (const Case& c : cases) {
        const RealServerQuote quote = read_real_server_quote(json_literal(c.quote));
        // The lookup is empty, so only the quote can supply the precision.
        const QuotePrecision precision = real_server_quote_precision(quote, "X", {});
        EXPECT_EQ(format_real_server_spread_text(quote, precision.point), c.spread) << c.quote;
        EXPECT_EQ(format_real_server_price_text(*quote.bid, precision.digits), c.bid_text)
            << c.quote;
    }
}

TEST(BrokerQuotes, MetadataFillsWhatTheQuoteLacks) {
    const RealServerQuote quote =
        read_real_server_quote(json_literal("{'bid': 2000.5, 'ask': 2000.75}"));
    const QuotePrecision known = real_server_quote_precision(
        quote, "XAUUSD", [](const QString&) { return std::optional(QuotePrecision{2, 0.01}); });
    EXPECT_EQ(known.digits, 2);
    // 0.25 / 0.01 = 25.
    EXPECT_EQ(format_real_server_spread_text(quote, known.point), "25");
}

TEST(BrokerQuotes, SymbolsMatchBehindAnExchange) {
    // What precedes the colon, letter case and outer spaces are ignored; a suffix isn't, and two
    // empty names don't match.
    EXPECT_TRUE(real_server_symbols_match("XAUUSD", " fx:xauusd "));
    EXPECT_TRUE(real_server_symbols_match(":EURUSD", "EURUSD"));
    EXPECT_FALSE(real_server_symbols_match("EURUSD.m", "EURUSD"));
    EXPECT_FALSE(real_server_symbols_match("", ""));
}

} // namespace
} // namespace morvane
