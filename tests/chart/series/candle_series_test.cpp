/*
 * Checks the path a price bar takes from raw payload to drawn candle: snapping prices, parsing and
 * sanitising a list, judging only its new end, then storing, updating and cutting a series. A
 * plain parse_candles over the whole list is the yardstick, and both intakes must give the same
 * candles while judging fewer bars. An intake carries state from one call to the next, so the
 * tests feed it a first list before the call they are about. faulty_bars plants its defects at
 * fixed indices, and the split points are picked around them.
 */
#include "chart/series/candle_series.h"

#include "base/core/numbers.h"
#include "chart/fixtures/bars.h"
#include "chart/series/candle_normalization_policy.h"

#include "support/testing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace morvane::test {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

std::vector<int> minutes_of(CandleSpan candles) {
    std::vector<int> minutes;
    for (const Candle& candle : candles)
        minutes.push_back(static_cast<int>((candle.time - FIRST_BAR_TIME) / 60));
    return minutes;
}

// The size of the list so far becomes the minute of the next bar, so a position in prices equals
// the number minutes_of gives back for it.
std::vector<CandlePayload> bars_at_prices(const std::vector<double>& prices) {
    std::vector<CandlePayload> bars;
    for (const double price : prices)
        bars.push_back(quiet_bar(static_cast<int>(bars.size()), price));
    return bars;
}

SeriesChange update(CandleSeries& series, const std::vector<CandlePayload>& bars) {
    return series.update(bars, M1_RULES);
}

// Ties on the grid go to the even step: 100.375 / 0.25 is 401.5 and becomes 402 steps, 100.50,
// while 100.125 is 400.5 and becomes 400 steps, 100.00. With a step of 0 only the digits round,
// and 0.125 gives 0.12. NaN prints as zero, and -0.001 must lose its minus sign as well as its
// digits.
TEST(PriceFormat, SnapsToTheGridAndKeepsTrailingZeros) {
    const struct {
        PriceFormat format;
        double price;
        const char* text;
    } cases[] = {
        {FIVE_DIGITS, 1.123456, "1.12346"},
        {{2, 0.01}, 1.1, "1.10"},
        {{2, 0.25}, 100.375, "100.50"},
        {{2, 0.25}, 100.125, "100.00"},
        {{2, 0.0}, 0.125, "0.12"},
        {{0, 1.0}, 100000.4, "100000"},
        {{2, 0.01}, NOT_A_NUMBER, "0.00"},
        {{2, 0.01}, -0.001, "0.00"},
        {PriceFormat::checked(-1, -0.5), 5.4, "5"},
    };
    for (const auto& [format, price, text] : cases)
        EXPECT_EQ(format.text(price), text) << price;
}

// Stepping and then rounding through the decimal text, as a price was snapped before the road that
// most prices take now; the two must agree bit for bit.
TEST(PriceFormat, SnapsAsTheDecimalTextWould) {
    // Adding 0.0 turns a negative zero into a positive one. Without it, -0.000001 would snap to
    // -0.0, whose bits differ from those of 0.0.
    const auto through_text = [](const PriceFormat& format, double price) {
        return round_to(std::nearbyint(price / format.min_move) * format.min_move,
                        format.precision) +
               0.0;
    };
    // The fixed start repeats the same sequence, so a failing price can be found again. The shift
    // leaves 53 bits, as many as a double holds exactly, and the scaling brings them into the
    // range from 0 up to, but not including, 1.
    std::uint64_t state = 7;
    const auto next_unit = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    std::vector<double> prices{0.0,     -0.0,      1.1,  -1.1,         1.123455, 1.123465, 100.375,
                               100.125, -0.000001, 1e10, 1.1258999e10, 2e10,     1e15,     1e300};
    for (int i = 0; i < 20000; ++i) {
        // The exponent is what varies evenly, from -4 to 10, so small prices are tried as often as
        // huge ones. About one price in ten is negative.
        const double magnitude = std::pow(10.0, -4.0 + 14.0 * next_unit());
        prices.push_back((next_unit() < 0.1 ? -1.0 : 1.0) * magnitude * next_unit());
    }
    for (const PriceFormat& format :
         {FIVE_DIGITS, PriceFormat{2, 0.25}, PriceFormat{2, 0.01}, PriceFormat{3, 0.005},
          PriceFormat{0, 1.0}, PriceFormat{2, 5.0}, PriceFormat{2, 0.3333}, PriceFormat{1, 0.05},
          PriceFormat{8, 1e-8}, PriceFormat{22, 1e-22}}) {
        for (const double price : prices) {
            // Bits are compared because 0.0 == -0.0 would hide a wrong sign. The ASSERT stops at
            // the first mismatch instead of reporting up to 200,000 of them.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(format.quantize(price)),
                      std::bit_cast<std::uint64_t>(through_text(format, price)))
                << format.precision << " " << format.min_move << " " << price;
        }
    }
}

// Of seven bars two survive. A NaN volume becomes 0 and the bar stays, but a time of 0, an
// infinite or missing price and a price of 1e308 each cost the bar. Minute 2 comes twice and the
// later one wins, although the list began with the other. Its high of 1.1 lies below its open of
// 1.101, so the high is raised to 1.101, and the low drops to the close of 1.099.
TEST(ParseCandles, OrdersMergesAndDropsWhatIsUnusable) {
    CandlePayload no_volume = quiet_bar(0);
    no_volume.volume = NOT_A_NUMBER;
    const std::vector bars{quiet_bar(2),
                           no_volume,
                           bar_at(0, 1.1, 1.1, 1.1, 1.1),
                           bar_at(minute(1), 1.1, INFINITE, 1.1, 1.1),
                           bar_at(minute(3), NOT_A_NUMBER, 1.1, 1.1, 1.1),
                           bar_at(minute(4), 1e308, 1e308, 1e308, 1e308),
                           bar_at(minute(2), 1.101, 1.1, 1.1, 1.099)};

    const Candles candles = parse_candles(bars, M1_RULES);

    ASSERT_EQ(minutes_of(candles), (std::vector{0, 2}));
    EXPECT_EQ(candles[0].volume, 0.0);
    EXPECT_EQ(candles[1], (Candle{minute(2), 1.101, 1.101, 1.099, 1.099, 0.0}));
}

// The same two bars are judged under two timeframes. By the minute, the wick to 1.13 is cut to
// about 1.113 while its bar stays, and the bar closing at 1.165 is refused. By the day, both pass
// as they are.
TEST(ParseCandles, JumpAndWickLimitsWidenWithTheTimeframe) {
    auto bars = quiet_bars(0, 10);
    bars.push_back(bar_at(minute(10), 1.1, 1.13, 1.1, 1.101));
    bars.push_back(bar_at(minute(11), 1.1, 1.165, 1.1, 1.165));

    const Candles by_minute = parse_candles(bars, M1_RULES);
    ASSERT_EQ(by_minute.size(), 11u);
    EXPECT_NEAR(by_minute[10].high, 1.113, 1e-9);

    const Candles by_day = parse_candles(bars, {FIVE_DIGITS, 86400});
    ASSERT_EQ(by_day.size(), 12u);
    EXPECT_EQ(by_day[10].high, 1.13);
}

TEST(ParseCandles, RefusesOnlyIsolatedBars) {
    const struct {
        const char* name;
        std::vector<double> prices;
        std::vector<int> kept;
    } cases[] = {
        {"one bad tick", {1.1, 1.1, 1.1, 2.0, 1.1}, {0, 1, 2, 4}},
        {"two unrelated bad ticks", {1.1, 1.1, 1.1, 2.0, 3.0, 1.1}, {0, 1, 2, 5}},
        {"the same bad price twice, apart", {1.1, 1.1, 2.0, 1.1, 2.0, 1.1}, {0, 1, 3, 5}},
        {"a lasting jump", {1.1, 1.1, 1.1, 1.1, 2.0, 2.0, 2.0}, {0, 1, 2, 3, 4, 5, 6}},
        {"a steady climb away from the median",
         {1.1, 1.1, 1.1, 1.15, 1.2, 1.25},
         {0, 1, 2, 3, 4, 5}},
        {"a bad first bar", {0.0, 1.1, 1.1, 1.1}, {0, 1, 2, 3}},
    };
    for (const auto& [name, prices, kept] : cases)
        EXPECT_EQ(minutes_of(parse_candles(bars_at_prices(prices), M1_RULES)), kept) << name;
}

// The move to 2.0 lasts, so all 250 bars of it are kept. The final bar returns to 1.1, a price
// that 600 older bars had, and is still refused: 850 of 851 remain. If those old bars still
// counted, it could pass.
TEST(ParseCandles, ForgetsBarsOlderThanItsReference) {
    auto bars = quiet_bars(0, 600, 1.1);
    for (const CandlePayload& bar : quiet_bars(600, 250, 2.0))
        bars.push_back(bar);
    bars.push_back(quiet_bar(850, 1.1));

    EXPECT_EQ(parse_candles(bars, M1_RULES).size(), 850u);
}

// More than a reference's worth of wandering bars, with a bad tick, a bar without a price, a wild
// wick and a jump that lasts.
std::vector<CandlePayload> faulty_bars() {
    auto bars = wavy_bars(0, 600);
    bars[50].close = 2.0;
    bars[50].high = 2.0;
    bars[120].open = NOT_A_NUMBER;
    bars[250].high += 0.05;
    // All four prices move together, so each bar keeps its shape and only the level jumps. The
    // move runs to the end of the list, which is what makes it lasting.
    for (CandlePayload& bar : std::span(bars).subspan(400)) {
        for (double* price : {&bar.open, &bar.high, &bar.low, &bar.close})
            *price += 0.1;
    }
    return bars;
}

TEST(CandleIntake, JudgesOnlyTheBarsAfterTheListBeforeAndKeepsTheSameOnes) {
    const auto bars = faulty_bars();
    const Candles whole = parse_candles(bars, M1_RULES);
    ASSERT_EQ(whole.size(), 598u); // without the bar lacking a price and the bad tick

    // Some parts end just before a fault, some on it: the bar of the jump is kept aside at the end
    // of the first list, and let in by the next one.
    for (const std::size_t split : {0, 1, 50, 51, 121, 251, 300, 400, 401, 402, 600}) {
        const std::span first = std::span(bars).first(split);
        // Each split gets a new intake, so that the second parse continues from exactly this first
        // part and from nothing earlier.
        CandleIntake intake;
        EXPECT_EQ(intake.parse(first, M1_RULES), parse_candles(first, M1_RULES)) << split;

        EXPECT_EQ(intake.parse(bars, M1_RULES), whole) << split;
        // Only bars with usable prices count here, 599 in the whole list. A split at 300 has
        // already seen bar 120, which lacks a price, so 299 are known and 300 are judged; a split
        // at 0 leaves all 599 to judge.
        EXPECT_EQ(intake.last_judged(), 599 - parse_candle_payloads(first).size()) << split;
    }
}

// Earlier verdicts can be reused only if the rules are the same and the new list starts with the
// very bars already judged. One close changed by 0.0001 at bar 10, or a list shorter than the
// last, makes the intake start afresh: 599 bars are judged for the full list, and 199 for the
// first 200.
TEST(CandleIntake, JudgesAllOfAListThatDoesNotContinueTheOneBefore) {
    const auto bars = faulty_bars();
    auto edited = bars;
    edited[10].close += 0.0001;
    const std::span<const CandlePayload> all(bars);
    const struct {
        const char* name;
        std::span<const CandlePayload> before;
        SanitizeRules rules_before;
        std::span<const CandlePayload> after;
    } cases[] = {
        {"other rules", all.first(300), {FIVE_DIGITS, 86400}, all},
        {"another bar", std::span(edited).first(300), M1_RULES, all},
        {"fewer bars", all.first(300), M1_RULES, all.first(200)},
    };
    for (const auto& [name, before, rules_before, after] : cases) {
        CandleIntake intake;
        intake.parse(before, rules_before);
        EXPECT_EQ(intake.parse(after, M1_RULES), parse_candles(after, M1_RULES)) << name;
        EXPECT_EQ(intake.last_judged(), parse_candle_payloads(after).size()) << name;
    }
}

// The bar as it stood while it was in progress: it closed halfway and reached less far.
CandlePayload in_progress(CandlePayload bar) {
    // The close has to be moved first, since the high and low are then taken from the new close.
    bar.close = (bar.open + bar.close) / 2;
    bar.high = std::max(bar.open, bar.close);
    bar.low = std::min(bar.open, bar.close);
    return bar;
}

Bars joined(std::initializer_list<std::span<const CandlePayload>> parts) {
    Bars bars;
    for (const std::span<const CandlePayload> part : parts)
        bars.insert(bars.end(), part.begin(), part.end());
    return bars;
}

// Whatever the intake judged, it holds what parsing the whole list gives.
void expect_as_whole(const GrowingCandleIntake& intake, BarSpan bars, const std::string& name) {
    // The 7 is the spacing to fall back on when there are too few candles to hold a gap, as after
    // a split at 1. Both sides get the same number, so they agree there too.
    const Candles whole = parse_candles(bars, M1_RULES);
    EXPECT_EQ(intake.candles(), whole) << name;
    EXPECT_EQ(intake.spacing(7), infer_candle_spacing(whole, 7)) << name;
}

TEST(GrowingCandleIntake, JudgesOnlyTheGrownEndAndGivesWhatTheWholeListGives) {
    const auto bars = faulty_bars();
    const std::span<const CandlePayload> all(bars);
    // Some old ends lie just before a fault, some on it: the bar of the jump at 400 is kept aside
    // at the end of the first list, and let in by the next one.
    for (const std::size_t split : {1, 2, 50, 51, 121, 249, 250, 251, 300, 400, 401, 402, 599}) {
        const auto first = all.first(split);
        const CandlePayload forming = in_progress(bars[split - 1]);
        const Bars early = joined({all.first(split - 1), BarSpan(&forming, 1)});
        // The unchanged field is what the caller promises: how many bars at the start of the new
        // list equal those of the old one. The work expected is the rest of the new list. At a
        // split of 300, plain growth judges 300 bars, and reading the last bar again passes 299
        // and judges 301. Unlike CandleIntake, the count here includes a bar without a price.
        const struct {
            std::string name;
            Bars before;
            Bars after;
            std::size_t unchanged;
            std::size_t judged;
        } cases[] = {
            {"grown at the end", Bars(first.begin(), first.end()), bars, split, 600 - split},
            {"the last bar in progress read again", early, bars, split - 1, 601 - split},
            {"the last bar unchanged but read again", Bars(first.begin(), first.end()), bars,
             split - 1, 601 - split},
            {"after a gap", Bars(first.begin(), first.end()),
             joined({first, all.subspan(std::min<std::size_t>(split + 30, 600))}), split,
             600 - std::min<std::size_t>(split + 30, 600)},
            {"nothing new", Bars(first.begin(), first.end()), Bars(first.begin(), first.end()),
             split, 0},
        };
        for (const auto& [what, before, after, unchanged, judged] : cases) {
            const std::string name = what + " at " + std::to_string(split);
            GrowingCandleIntake intake;
            const Candles parsed = intake.parse(before, M1_RULES);
            expect_as_whole(intake, before, name);
            EXPECT_EQ(intake.last_judged(), before.size()) << name;

            // The result of grow tells how many candles at the front of the earlier result still
            // stand, so a caller can leave those alone. It may fall short of the old size by two
            // at most, and the candles it vouches for must be identical.
            const std::size_t kept = intake.grow(after, unchanged, M1_RULES);
            expect_as_whole(intake, after, name);
            EXPECT_EQ(intake.last_judged(), judged) << name;
            ASSERT_LE(kept, parsed.size()) << name;
            EXPECT_GE(kept + 2, parsed.size()) << name;
            EXPECT_TRUE(std::equal(parsed.begin(),
                                   parsed.begin() + static_cast<std::ptrdiff_t>(kept),
                                   intake.candles().begin()))
                << name;
        }
    }

    // Over a few bars the spacing turns on each gap: the one before the bar read again counts once.
    GrowingCandleIntake intake;
    intake.parse(Bars{quiet_bar(0), quiet_bar(1), quiet_bar(10)}, M1_RULES);
    // The gaps are 60, 540 and 60 seconds, whose upper median is 60. Were the gap before minute 10
    // counted at both reads, there would be two of each and the answer would be 540.
    const Bars sparse{quiet_bar(0), quiet_bar(1), quiet_bar(10), quiet_bar(11)};
    intake.grow(sparse, 2, M1_RULES);
    expect_as_whole(intake, sparse, "sparse");
    EXPECT_EQ(intake.last_judged(), 2u);

    // Nor does the price it had: against it, the jump after it would pass.
    intake.parse(Bars{quiet_bar(0, 1.0), quiet_bar(1, 1.05), quiet_bar(2, 1.1)}, M1_RULES);
    // Bar 2 was first read at 1.1 and has settled at 1.0. The last bar, at 1.1, is a tenth above
    // that and is left out, which gives three candles; measured against the old 1.1 it would look
    // like no move at all.
    const Bars settled{quiet_bar(0, 1.0), quiet_bar(1, 1.05), quiet_bar(2, 1.0), quiet_bar(3, 1.1)};
    intake.grow(settled, 2, M1_RULES);
    expect_as_whole(intake, settled, "settled");
    EXPECT_EQ(intake.candles().size(), 3u);
}

TEST(GrowingCandleIntake, GrowsReadAfterReadEachEndingInABarInProgress) {
    const auto bars = faulty_bars();
    const std::span<const CandlePayload> all(bars);
    GrowingCandleIntake intake;
    Bars read;
    std::size_t held = 0;
    for (const std::size_t end :
         {40, 51, 52, 120, 121, 122, 249, 250, 251, 260, 399, 400, 401, 402, 480, 600}) {
        // The bar in progress at the end of the last read is read again, whole this time.
        const CandlePayload forming = in_progress(bars[end - 1]);
        // The one intake lives through all the reads, so an error left behind by one growth would
        // show in a later one. Only held - 1 bars are passed as unchanged, because the last bar of
        // the previous read was still forming: going from 40 to 51 judges 12 bars, not 11.
        read = joined({all.first(end - 1), BarSpan(&forming, 1)});
        if (held == 0)
            intake.parse(read, M1_RULES);
        else
            intake.grow(read, held - 1, M1_RULES);
        expect_as_whole(intake, read, std::to_string(end));
        EXPECT_EQ(intake.last_judged(), held == 0 ? end : end - held + 1) << end;
        held = end;
    }
}

// Growing needs times that rise strictly past the last bar held, the same rules, and no change
// before that last bar. When one of these fails, grow returns 0, meaning no earlier candle may be
// reused, and judges the whole list. The case with 10 unchanged bars out of 300 held shows that a
// change further back is too much.
TEST(GrowingCandleIntake, JudgesAllOfAListThatDoesNotGrowInOrder) {
    const auto bars = faulty_bars();
    const std::span<const CandlePayload> all(bars);
    const auto first = all.first(300);
    auto edited = bars;
    edited[10].close += 0.0001;
    auto again = bars[305];
    again.close += 0.0002;
    const struct {
        const char* name;
        std::span<const CandlePayload> before;
        SanitizeRules rules_before;
        Bars after;
        std::size_t unchanged;
    } cases[] = {
        {"a time out of order", first, M1_RULES,
         joined({first, all.subspan(305, 1), all.subspan(302, 3), all.subspan(306)}), 300},
        {"a time twice", first, M1_RULES,
         joined({first, all.subspan(300, 6), BarSpan(&again, 1), all.subspan(306)}), 300},
        {"a bar older than the last held", first, M1_RULES,
         joined({first, all.subspan(250, 1), all.subspan(300)}), 300},
        {"more than the last bar changed", std::span(edited).first(300), M1_RULES, bars, 10},
        {"other rules", first, {FIVE_DIGITS, 86400}, bars, 300},
        {"fewer bars", first, M1_RULES, Bars(bars.begin(), bars.begin() + 200), 200},
    };
    for (const auto& [name, before, rules_before, after, unchanged] : cases) {
        GrowingCandleIntake intake;
        intake.parse(before, rules_before);
        EXPECT_EQ(intake.grow(after, unchanged, M1_RULES), 0u) << name;
        expect_as_whole(intake, after, name);
        EXPECT_EQ(intake.last_judged(), after.size()) << name;
    }
    // A list out of order from the first is parsed whole at each growth.
    GrowingCandleIntake intake;
    // Bar 0 is moved behind bar 299. The 300 unchanged bars promised below are truly the same, yet
    // nothing can be saved, as the list held was never in order.
    const Bars shuffled = joined({all.subspan(1, 299), all.first(1)});
    intake.parse(shuffled, M1_RULES);
    expect_as_whole(intake, shuffled, "shuffled");
    const Bars grown = joined({shuffled, all.subspan(300)});
    intake.grow(grown, 300, M1_RULES);
    expect_as_whole(intake, grown, "shuffled and grown");
    EXPECT_EQ(intake.last_judged(), 600u);
}

// With an even number of gaps the larger of the middle two is taken: 60 and 180 give 180. A single
// candle has no gap, so the spacing passed in is returned.
TEST(CandleSpacing, IsTheUpperMedianGap) {
    EXPECT_EQ(series_of({quiet_bar(0), quiet_bar(1), quiet_bar(2), quiet_bar(5)}).spacing(), 60);
    EXPECT_EQ(series_of({quiet_bar(0), quiet_bar(1), quiet_bar(4)}).spacing(), 180);
    EXPECT_EQ(infer_candle_spacing(Candles(1), 3600), 3600);
}

// Minute 95 is missing at first. Changing the last bar is TailEdited, and adding one after it is
// TailExtended even if the same update also corrects the bar before. Filling the hole, or changing
// bar 60, is Reindexed, since bars far from the end are affected. The price of 9.0 is refused, so
// nothing changes. Later corrections win: bar 99 ends at 1.102.
TEST(CandleSeries, ReportsHowFarAnUpdateReached) {
    auto bars = quiet_bars(0, 100);
    bars.erase(bars.begin() + 95);
    CandleSeries series = series_of(bars);

    EXPECT_EQ(update(series, {quiet_bar(99, 1.101)}), SeriesChange::TailEdited);
    EXPECT_EQ(update(series, {quiet_bar(100), quiet_bar(99, 1.102)}), SeriesChange::TailExtended);
    EXPECT_EQ(update(series, {quiet_bar(95)}), SeriesChange::Reindexed);
    EXPECT_EQ(update(series, {quiet_bar(60, 1.103), quiet_bar(100)}), SeriesChange::Reindexed);
    EXPECT_EQ(update(series, {quiet_bar(101, 9.0)}), SeriesChange::None);

    EXPECT_EQ(minutes_of(series.stored()), minutes_of(series_of(quiet_bars(0, 101)).stored()));
    EXPECT_EQ(series.stored()[60].close, 1.103);
    EXPECT_EQ(series.stored()[99].close, 1.102);
}

// Sending bar 100 a second time does not confirm it, and an update without it does not forget it.
// Only when bar 101 arrives at the same level are both let in, although bar 100 is not sent again.
// The series therefore has to remember a bar it has set aside.
TEST(CandleSeries, ALiveJumpIsBelievedOnceTheNextBarContinuesFromIt) {
    CandleSeries series = series_of(quiet_bars(0, 100));
    update(series, {quiet_bar(100, 2.0)});
    update(series, {quiet_bar(99), quiet_bar(100, 2.0)});
    update(series, {quiet_bar(99)});
    ASSERT_EQ(series.stored().size(), 100u);

    update(series, {quiet_bar(101, 2.0)});
    update(series, {quiet_bar(101, 2.001), quiet_bar(102, 2.002)});

    ASSERT_EQ(minutes_of(series.stored().last(3)), (std::vector{100, 101, 102}));
    EXPECT_EQ(series.stored()[101].close, 2.001);
}

// The page brings one new bar, minute -3, and replaces the one at minute 0, hence the count of 1.
// The new bar in front moves minute 0 to index 1. The page alone is spaced by 180 seconds, which
// must not replace the 60 of the series.
TEST(CandleSeries, AMergedPageWinsButItsSpacingDoesNot) {
    CandleSeries series = series_of(quiet_bars(0, 10));

    EXPECT_EQ(
        series.merge(parse_candles(std::vector{quiet_bar(-3), quiet_bar(0, 1.101)}, M1_RULES)), 1u);

    EXPECT_EQ(series.stored()[1].close, 1.101);
    EXPECT_EQ(series.spacing(), 60);
}

// The number passed to cut includes the bar in progress, so 4 shows three stored bars and the
// candle given for minute 3. Without a candle, the stored bars are shown as they are. The candle
// stands in for the stored bar only while the cut lasts: index 3 reads 1.1 again after the cut
// moves on, and after uncut.
TEST(CandleSeries, ACutChangesWhatIsShownAndNothingStored) {
    CandleSeries series = series_of(quiet_bars(0, 10));
    series.cut(4, Candle{minute(3), 1.1, 1.2, 1.1, 1.2, 0.0});
    ASSERT_EQ(series.shown().size(), 4u);
    EXPECT_EQ(series.shown().back().close, 1.2);

    // Moved on and back, as a replay moves it: the bar in progress is never left behind.
    series.cut(7, Candle{minute(6), 1.1, 1.3, 1.1, 1.3, 0.0});
    EXPECT_EQ(series.shown()[3].close, 1.1);
    EXPECT_EQ(series.shown().back().close, 1.3);
    series.cut(2);
    ASSERT_EQ(series.shown().size(), 2u);
    EXPECT_EQ(series.shown().back().close, 1.1);
    // Bars stored meanwhile are seen by the next cut.
    series.update(std::vector{quiet_bar(1, 1.1002)}, M1_RULES);
    series.cut(3);
    EXPECT_EQ(series.shown()[1].close, 1.1002);

    series.uncut();
    ASSERT_EQ(series.shown().size(), 10u);
    EXPECT_EQ(series.shown()[3].close, 1.1);
}

// The edges at 3.5 and 5.5 fall between bars, so the window touches 3 to 6 and one more on each
// side gives 2 to 7. Edges of 1e30 do not fit an integer and must be limited before they become
// indices. A window wholly beside the bars yields nothing, not the nearest bar.
TEST(VisibleCandles, TakeOneMoreBarOnEachSide) {
    const CandleSeries series = series_of(quiet_bars(0, 10));
    EXPECT_EQ(minutes_of(visible_candles_for_range(series.shown(), {3.5, 5.5})),
              (std::vector{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(visible_candles_for_range(series.shown(), {-1e30, 1e30}).size(), 10u);
    EXPECT_TRUE(visible_candles_for_range(series.shown(), {20, 50}).empty());
    EXPECT_TRUE(visible_candles_for_range(series.shown(), {-50, -20}).empty());
}

} // namespace
} // namespace morvane::test
