/*
 * Checks the rules that turn typed timeframe codes, symbols and layout codes into one normal form,
 * including what blank, unknown and oversized input gives.
 */
#include "data/market/pair_key.h"
#include "data/market/plan_layout.h"
#include "support/testing.h"

namespace morvane {
namespace {

TEST(Timeframes, OnlyTheParserReadsCodesOutsideTheTable) {
    constexpr int FALLBACK = -1;
    // A missing or zero count is taken as one, so H is 3600 and M0 is 60. A month is 30 days.
    // W999999 would be about 6e11 seconds, too many for an int, and falls back.
    const struct {
        const char* code;
        int from_table;
        int parsed;
    } cases[] = {
        {" h4 ", 14400, 14400},   {"W1", 604800, 604800},      {"M2", FALLBACK, 120},
        {"H", FALLBACK, 3600},    {"M0", FALLBACK, 60},        {"MN2", FALLBACK, 60 * 86400},
        {"", FALLBACK, FALLBACK}, {"M1x", FALLBACK, FALLBACK}, {"W999999", FALLBACK, FALLBACK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeframe_seconds(c.code, FALLBACK), c.from_table) << c.code;
        EXPECT_EQ(parse_timeframe_seconds(c.code, FALLBACK), c.parsed) << c.code;
    }
}

TEST(Symbols, ConvertBetweenBareAndFullForms) {
    const struct {
        const char* typed;
        QString full;
        QString display;
    } cases[] = {
        {" eurusd ", ":EURUSD", "EURUSD"},
        {":EURUSD", ":EURUSD", "EURUSD"},
        {" ex: a:b", "EX:A:B", "A:B"},
        {" ", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(full_symbol(c.typed), c.full);
        EXPECT_EQ(display_symbol_from_full(c.typed), c.display);
    }
    // The swapped letters of this pair are put right.
    EXPECT_EQ(normalize_symbol("gpbusd"), ":GBPUSD");
    // An empty timeframe makes the same key as m1.
    EXPECT_EQ(PairKey(" :eurusd", ""), PairKey(":EURUSD", "m1 "));
}

TEST(PlanLayouts, GridCodesCountColumnsFirstAndUnknownCodesGiveOneChart) {
    // Three columns by two rows.
    EXPECT_EQ(layout_slots(" grid3x2"), (LayoutGrid{.rows = 2, .cols = 3}));
    EXPECT_EQ(layout_slots("GRID9X9").slot_count(), 1);
}

} // namespace
} // namespace morvane
