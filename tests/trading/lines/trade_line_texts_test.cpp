/*
 * Checks how trade lines are identified and worded: identities built from an account and a ticket
 * and read back, slugs of bounded length, the tolerances within which a level counts as unmoved,
 * and the texts of labels and badges. The text of a position's level takes two calls,
 * amount_at_price() for the money and then position_level_label() for the wording, which must also
 * cope with no amount. The tests share no state and can run in any order.
 */
#include "trading/lines/trade_line_ids.h"
#include "trading/lines/trade_line_texts.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(TradeLineIds, UidsAndSlugs) {
    EXPECT_EQ(make_position_uid(" trade-account:broker:local:7 ", 123456),
              "trade-account:broker:local:7:123456");
    EXPECT_EQ(make_position_uid("", 5), "ticket:5");
    // Read back only as written, and only for its own account.
    const QString account = "trade-account:broker:local:7";
    EXPECT_EQ(position_uid_ticket(make_position_uid(account, 123456), " " + account), 123456);
    EXPECT_EQ(position_uid_ticket(u"ticket:5", ""), 5);
    // Each of these fails for its own reason: a leading zero, no digits, a letter among them, an
    // account that merely begins alike, no ticket part, and the form without an account read for
    // an account. The answer 0 means no ticket.
    for (const char16_t* other :
         {u"trade-account:broker:local:7:0123", u"trade-account:broker:local:7:",
          u"trade-account:broker:local:7:12a", u"trade-account:broker:local:71:2",
          u"trade-account:broker:local:7", u"ticket:5"})
        EXPECT_EQ(position_uid_ticket(other, account), 0)
            << QStringView(other).toString().toStdString();
    EXPECT_EQ(uid_slug("trade-account:broker:local:7:123456"),
              "trade-account-broker-local-7-123456");
    // Other characters turn into dashes and dashes at the ends are dropped, which leaves nothing
    // here, so a fixed word stands in.
    EXPECT_EQ(uid_slug(":::--!!"), "trade");
    EXPECT_EQ(uid_slug("Ünïcode:1"), "Ünïcode-1");
    // Both characters take two QString units. The one that is replaced gives a single dash, and
    // the one that is kept must not be split.
    EXPECT_EQ(uid_slug(QString::fromUtf8("a\xF0\x9F\x98\x80\xF0\x9D\x92\x9C:1")),
              QString::fromUtf8("a-\xF0\x9D\x92\x9C-1"));

    // A long identity keeps its first 83 characters and a digest of the whole.
    const QString long_a = QString(200, 'a');
    const QString long_b = QString(199, 'a') + "b";
    const QString slug_a = uid_slug(long_a);
    // 83 characters, a dash and 12 characters of digest make 96.
    EXPECT_EQ(slug_a.size(), 96);
    EXPECT_EQ(slug_a.left(84), QString(83, 'a') + "-");
    // The two differ only in their last character, far beyond the cut, so only the digest can tell
    // them apart.
    EXPECT_NE(slug_a, uid_slug(long_b));
    // A cut that ends in dashes loses them.
    const QString dashed = QString(80, 'a') + ":::::" + QString(50, 'b');
    const QString slug_d = uid_slug(dashed);
    EXPECT_EQ(slug_d.left(81), QString(80, 'a') + "-");
    // The first 83 characters end in three dashes. Without them 80 characters, one dash and the 12
    // of the digest are left, 93 in all.
    EXPECT_LT(slug_d.size(), 96);
    // Lengths count characters: letters beyond the basic plane are kept whole up to 96 and cut
    // between two of them.
    const QString bold_a = QString::fromUcs4(U"\U0001D400", 1);
    const QString sixty = bold_a.repeated(60);
    // 60 characters are 120 QString units, so a limit counted in units would have cut this one.
    EXPECT_EQ(uid_slug(sixty), sixty);
    const QString slug_x = uid_slug(bold_a.repeated(100));
    // Counted in code points, since size() would count each of the 83 letters twice.
    EXPECT_EQ(slug_x.toUcs4().size(), 96);
    EXPECT_TRUE(slug_x.startsWith(bold_a.repeated(83) + "-")) << slug_x.toStdString();
}

TEST(TradeLineIds, LevelsDifferOnlyBeyondTheirTolerance) {
    EXPECT_FALSE(levels_changed(1.1, 1.1 + 1e-13));
    EXPECT_TRUE(levels_changed(1.1, 1.1 + 1e-11));
    EXPECT_TRUE(levels_changed(std::nullopt, 1.1));
    EXPECT_FALSE(levels_changed(0.0, -3.0)); // Neither is a level.

    // Coarser than levels_changed(): a gap of 5e-9 is no change here, while 1e-11 is one there.
    EXPECT_FALSE(trade_sync_value_changed(1.10000, 1.100000005));
    EXPECT_TRUE(trade_sync_value_changed(1.0950, 1.0960));
    EXPECT_FALSE(trade_sync_value_changed(1.0950, 1.09500000001));
    // An absent value and 0.0 differ here, whereas levels_changed() does not take zero for a
    // level.
    EXPECT_TRUE(trade_sync_value_changed(std::nullopt, 0.0));
    EXPECT_FALSE(trade_sync_value_changed(std::nullopt, std::nullopt));
    EXPECT_FALSE(trade_sync_value_changed(2000.0, 2000.00001)); // Within 2e-5.
}

// The basis lists the symbol, the entry price, the side, the lots and the symbol's figures; price
// is the level whose amount is worked out.
struct LevelCase {
    const char* name;
    MoneyBasis basis;
    double price;
    QString account;
    QString role;
    QString text;
};

// Sets only the two figures that the amounts need. Cases with {} in this place have none and
// depend on the symbol's currencies instead.
LineSymbolMath points(double point, double value) {
    LineSymbolMath math;
    math.point = point;
    math.point_value_usd = value;
    return math;
}

TEST(TradeLineTexts, LevelTextsWorkedByHand) {
    // With a point value, (1.0950 - 1.1) / 0.00001 is -500 points, times 0.5 lots is -250. Without
    // one, a pair quoted in USD takes 100,000 units a lot: -0.005 * 100,000 = -500. For USDCHF
    // that -500 is in francs and is divided by the level's price, not the entry's: -500 / 0.8950 =
    // -558.66. An account with a broker part shows two decimals even for zero, while a free-form
    // one shows a bare 0 and keeps the digits of 0.0005.
    const LevelCase cases[] = {
        {"point value",
         {"EURUSD", 1.1, Side::Buy, 0.5, points(0.00001, 1.0)},
         1.0950,
         "a",
         "sl",
         "sl-250.00"},
        {"point value target",
         {"EURUSD", 1.1, Side::Buy, 0.5, points(0.00001, 1.0)},
         1.1060,
         "a",
         "tp",
         "tp+300.00"},
        {"pair quoted in USD", {"EURUSD", 1.1, Side::Buy, 1.0, {}}, 1.0950, "a", "sl", "sl-500.00"},
        {"pair of USD, through the price",
         {"USDCHF", 0.9, Side::Buy, 1.0, {}},
         0.8950,
         "a",
         "sl",
         "sl-558.66"},
        {"a cross gets no amount", {"EURJPY", 160.0, Side::Buy, 1.0, {}}, 159.5, "a", "sl", "SL"},
        {"an unlisted code", {"XAGUSD", 30.0, Side::Buy, 1.0, {}}, 29.0, "a", "sl", "SL"},
        {"no side", {"EURUSD", 1.1, std::nullopt, 1.0, {}}, 1.2, "a", "tp", "TP"},
        {"unknown volume is one lot",
         {"EURUSD", 1.1, Side::Sell, std::nullopt, {}},
         1.1010,
         "a",
         "sl",
         "sl-100.00"},
        {"zero, free form",
         {"EURUSD", 1.1, Side::Buy, 1.0, points(0.00001, 1.0)},
         1.1,
         "a",
         "sl",
         "sl0"},
        {"zero, broker",
         {"EURUSD", 1.1, Side::Buy, 1.0, points(0.00001, 1.0)},
         1.1,
         "trade-account:broker:local:7",
         "sl",
         "sl0.00"},
        {"small, free form",
         {"EURUSD", 1.1, Side::Buy, 1.0, points(0.00001, 0.0005)},
         1.10001,
         "a",
         "tp",
         "tp+0.0005"},
        {"grouped from a thousand, free form",
         {"EURUSD", 1.1, Side::Sell, 2.0, points(0.00001, 1.0)},
         1.1061725,
         "a",
         "sl",
         "sl-1,234.50"},
        {"grouped for a broker",
         {"EURUSD", 1.1, Side::Buy, 10.0, points(0.00001, 1.0)},
         1.2,
         "x:broker:local:1",
         "tp",
         "tp+100,000.00"},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Where no amount can be worked out, the label is just the role in capitals.
        EXPECT_EQ(position_level_label(c.role, amount_at_price(c.basis, c.price), c.account),
                  c.text);
    }
}

TEST(TradeLineTexts, TheDemoSpecificationServesWhenTheRecordHasNoFigures) {
    const SymbolSpecLookup specs = [](const QString& symbol) -> std::optional<TradeSymbolSpec> {
        // The lookup is asked for the symbol in capitals, although the basis below has it in lower
        // case.
        if (symbol == "XAUUSD")
            return TradeSymbolSpec{0.1, 10.0, 100.0};
        return std::nullopt;
    };
    const MoneyBasis gold{"xauusd", 2000.0, Side::Sell, 0.1, {}};
    // A sell loses as the price rises: 1.0 / 0.1 is 10 steps, times 10.0 a lot, times 0.1 lots is
    // -10.
    EXPECT_DOUBLE_EQ(*amount_at_price(gold, 2001.0, specs), -10.0);
}

TEST(TradeLineTexts, LabelsAndBadges) {
    EXPECT_EQ(position_entry_label(Side::Buy, 0.1), "BUY 0.1");
    EXPECT_EQ(position_entry_label(Side::Sell, 2.0), "SELL 2");
    // A volume of zero is left out of the label, and a missing side reads as a buy.
    EXPECT_EQ(position_entry_label(Side::Sell, 0.0), "SELL");
    EXPECT_EQ(position_entry_label(std::nullopt, 1.0), "BUY");
    EXPECT_EQ(pending_order_label("buy_limit"), "ORDER: BUY LIMIT");
    EXPECT_EQ(pending_draft_label(" sell_stop "), "SET: SELL STOP");
    // An empty kind falls back to the word ORDER, hence the repetition.
    EXPECT_EQ(pending_order_label(""), "ORDER: ORDER");

    EXPECT_EQ(*amount_badge(12.5),
              (AmountBadge{"P/L +12.50", "rgba(52,199,89,0.14)", "#34C759", "#6DFF98"}));
    EXPECT_EQ(amount_badge(-0.75)->text, "P/L -0.75");
    EXPECT_EQ(amount_badge(-0.75)->stroke, "#FF453A");
    // Zero has no sign and its own colours. As with a gain, the fill is the stroke colour made
    // translucent: #9AA4B2 is 154, 164, 178.
    EXPECT_EQ(*amount_badge(0.0),
              (AmountBadge{"P/L 0.00", "rgba(154,164,178,0.14)", "#9AA4B2", "#D0D7E2"}));
    // Half to even on the binary value.
    EXPECT_EQ(amount_badge(1.125)->text, "P/L +1.12");
    // An amount that is not a number gets no badge, so callers must test the result before they
    // use it.
    EXPECT_FALSE(amount_badge(std::nan("")));

    // A pending stop loses and a target gains, whichever side they lie.
    EXPECT_EQ(pending_level_badge("sl", 45.2)->text, "P/L -45.20");
    // The role alone sets the sign here, so the amount's own minus is dropped.
    EXPECT_EQ(pending_level_badge("tp", -45.2)->text, "P/L +45.20");
    EXPECT_EQ(pending_level_label("tp", pending_level_badge("tp", 45.2)), "TP  P/L +45.20");
    // Without a badge the label is the role alone, with no trailing spaces.
    EXPECT_EQ(pending_level_label("sl", std::nullopt), "SL");

    EXPECT_EQ(trade_entry_accent_color(ThemeMode::Dark), "#FFD400");
    EXPECT_EQ(trade_entry_accent_color(ThemeMode::Light), "#F97316");
}

} // namespace
} // namespace morvane
