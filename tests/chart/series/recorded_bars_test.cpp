/*
 * Runs recorded minute and hour bars through parse_candles and expects each bar back unchanged, so
 * limits set too tight for real markets show up here.
 */
#include "support/recorded_bars.h"

#include "chart/fixtures/bars.h"
#include "support/testing.h"

namespace morvane::test {
namespace {

// The recordings hold weekends and a real crash, but no bad tick.
TEST(RecordedBars, PassTheSanitiserUntouched) {
    for (const auto& [file, seconds] : {std::pair{"EURUSD_M1.csv", 60}, {"EURUSD_H1.csv", 3600}}) {
        Bars bars;
        for (const RecordedBar& bar : read_recorded_bars(file))
            bars.push_back(bar_at(bar.broker_time, bar.open, bar.high, bar.low, bar.close));
        // The skip leaves the whole test, so a missing first file means the second is not tried
        // either.
        if (bars.empty())
            GTEST_SKIP() << "The recorded bars are not on this machine.";

        // The fallback spacing of 1 matches neither timeframe, so the spacing checked next must
        // come from the bars.
        const CandleSeries series(parse_candles(bars, {FIVE_DIGITS, seconds}), 1);

        EXPECT_EQ(series.spacing(), seconds);
        EXPECT_TRUE(std::ranges::equal(bars, series.stored(),
                                       [](const CandlePayload& bar, const Candle& candle) {
                                           return candle == Candle{bar.time, bar.open, bar.high,
                                                                   bar.low, bar.close};
                                       }))
            << file;
    }
}

} // namespace
} // namespace morvane::test
