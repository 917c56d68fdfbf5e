/*
 * Checks that a saved view is written as text and found again later. Both bar numbers and times
 * are saved, and the times decide where they exist, because bar numbers shift when older bars are
 * put in front.
 */
#include "chart/series/view_state_policy.h"

#include "chart/fixtures/bars.h"
#include "support/testing.h"

namespace morvane::test {
namespace {

TEST(ViewState, FindsItsTimesAgainAfterOlderBarsArrived) {
    const auto state =
        current_view_state_json(series_of(quiet_bars(0, 100)), {{10, 120}, {1.0, 1.5}});
    ASSERT_EQ(
        state,
        R"({"engine":"native","x":[10.0,120.0],"x_time":[1709511000,1709517600],"y":[1.0,1.5]})");

    // With 300 older bars in front, the saved 10 and 120 become 310 and 420. The right edge lies
    // past the last bar, so its time has to be extrapolated both ways.
    const CandleSeries longer = series_of(quiet_bars(-300, 400));
    EXPECT_EQ(saved_view_range(*state, longer.index()), (ViewRange{{310, 420}, {1.0, 1.5}}));
}

// The earliest allowed time itself is still accepted. An edge at -1 is one spacing, 60 seconds,
// before it, and spoils the whole state.
TEST(ViewState, IsAbsentWithoutBarsOrBeforeTheYear2000) {
    EXPECT_FALSE(current_view_state_json({}, {{0, 100}, {1, 2}}));
    const CandleSeries old(Candles{{MIN_VALID_VIEW_STATE_EPOCH}}, 60);
    EXPECT_TRUE(current_view_state_json(old, {{0, 100}, {1, 2}}));
    EXPECT_FALSE(current_view_state_json(old, {{-1, 100}, {1, 2}}));
}

TEST(ViewState, FallsBackOnBarNumbersOnlyWhenItHasNoTimes) {
    const CandleSeries series = series_of(quiet_bars(0, 100));
    EXPECT_EQ(saved_view_range(R"({"engine":"native","x":[50,5],"y":["2",1]})", series.index()),
              (ViewRange{{5, 50}, {1, 2}}));

    // Times that are present but unusable do not fall back on the bar numbers. The last case has
    // finite prices, but their difference of 2e308 overflows a double.
    for (const char* garbage : {
             "not json",
             "[1,2]",
             EMPTY_NATIVE_VIEW_STATE_JSON,
             R"({"engine":"Native","x":[5,50],"y":[1,2]})",
             R"({"engine":"native","x":[5,50],"x_time":[1,2],"y":[1,2]})",
             R"({"engine":"native","x":[5,50],"x_time":[1709511000,1709511000.5],"y":[1,2]})",
             R"({"engine":"native","x":[5,null],"y":[1,2]})",
             R"({"engine":"native","x":[5,50],"y":[-1e308,1e308]})",
         })
        EXPECT_FALSE(saved_view_range(garbage, series.index())) << garbage;
}

} // namespace
} // namespace morvane::test
