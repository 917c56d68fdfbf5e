/*
 * Checks the pure rules for joining, labelling and cutting series of bars, without a feed or
 * panels. The inputs are small series around NOW, where one missing or doubled minute changes the
 * result.
 */
#include "data/loading/rules/series_policy.h"

#include "sample_bars.h"
#include "support/testing.h"

namespace morvane {
namespace {

TEST(SeriesPolicy, TheRightSeriesWinsAndBarsWithoutIdentityGo) {
    // Out of order and with one bar that has no time, so the merge has to sort as well as drop.
    const Bars left = {bar_at(NOW, 1.0), bar_at(NOW - MINUTE), CandlePayload{}};
    const Bars right = {bar_at(NOW, 2.0)};

    const Bars merged = merge_series(left, right);
    EXPECT_EQ(times_of(merged), times_of(bars_in(NOW - MINUTE, NOW + MINUTE)));
    EXPECT_EQ(merged.back().close, 2.0);
    EXPECT_EQ(merge_series(right, left).back().close, 1.0);
}

TEST(SeriesPolicy, AServerPageReachesALocalOneByOverlapOrOneStep) {
    const Bars local = bars_in(NOW - 5 * MINUTE, NOW + MINUTE);
    // The newest local bar opens at NOW. A page reaches it by holding that bar or the next minute,
    // even if NOW itself is missing. Sharing only an older bar is not enough, and NOW + 2 minutes
    // leaves a hole.
    const struct {
        Bars page;
        bool reaches, has_newer;
    } cases[] = {
        {{bar_at(NOW)}, true, false},
        {{bar_at(NOW - MINUTE), bar_at(NOW + MINUTE)}, true, true},
        {{bar_at(NOW + 2 * MINUTE)}, false, true},
        {{bar_at(NOW - MINUTE)}, false, false},
        {{}, false, false},
    };
    for (const auto& [page, reaches, has_newer] : cases) {
        EXPECT_EQ(remote_page_reaches_fallback(page, local, 60), reaches);
        EXPECT_EQ(remote_has_bars_after_fallback(page, local), has_newer);
    }
    EXPECT_FALSE(remote_page_reaches_fallback(local, {}, 60));
}

TEST(SeriesPolicy, LabellingAsHistoryKeepsANamedOrigin) {
    Bars bars = bars_in(NOW, NOW + 2 * MINUTE);
    bars[0].source = "history-file-cache";
    bars[1].confirmed = false;
    // A blank label falls back to dp-history.
    bars = history_confirmed_bars(bars, " ");
    EXPECT_EQ(bars[0].source, "history-file-cache");
    EXPECT_EQ(bars[1].source, "dp-history");
    EXPECT_EQ(bars[1].confirmed, true);
}

TEST(SeriesPolicy, TheBrokerCursorComesFromTheNearestOlderBarElseTheOldest) {
    const Bars bars = {bar_at(NOW), bar_at(NOW + HOUR), bar_at(NOW + 2 * HOUR)};
    const EpochSeconds utc = NOW - BROKER_OFFSET;
    EXPECT_EQ(lookup_broker_before(bars, utc + HOUR), NOW + HOUR);
    // One minute past a bar still gives that bar's own broker time, not a time shifted by the
    // offset.
    EXPECT_EQ(lookup_broker_before(bars, utc + HOUR + MINUTE), NOW + HOUR);
    EXPECT_EQ(lookup_broker_before(bars, utc - DAY), NOW);
    EXPECT_EQ(lookup_broker_before({}, utc), 0);
}

TEST(SeriesPolicy, TheContiguousTailEndsAtTheNewestGap) {
    const Bars tail = bars_in(NOW, NOW + 3 * MINUTE);
    // The older part ends at NOW - 2 minutes, so just one bar is missing before the tail.
    EXPECT_EQ(latest_contiguous_tail(bars_in(NOW - HOUR, NOW - MINUTE) + tail, 60), tail);
}

} // namespace
} // namespace morvane
