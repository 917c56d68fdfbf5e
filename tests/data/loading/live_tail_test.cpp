#include "loading_fixture.h"

namespace morvane {
namespace {

// The chart ends half an hour ago, so that later bars do not lie in the future.
constexpr EpochSeconds LAST = NOW - 30 * MINUTE;

Bars minutes(int first, int last) {
    return bars_in(LAST + first * MINUTE, LAST + (last + 1) * MINUTE);
}

struct LiveTailTest : LoadingTest {
    FakePanel& panel = open_live("EURUSD", "M1", minutes(-100, 0));
};

TEST_F(LiveTailTest, ATailReachesPanelsAlertsAndTheDemoEngineOnce) {
    const Bars bars = minutes(0, 1) + Bars{bar_at(LAST + 2 * MINUTE, 1.1009)};
    tail(EURUSD_M1, bars);
    tail(EURUSD_M1, bars);
    EXPECT_TRUE(shows(panel, minutes(-100, 2)));
    EXPECT_EQ(panel.live_batches, 1);
    EXPECT_EQ(panel.status, "Live");
    EXPECT_EQ(prices, std::vector{1.1009});
    EXPECT_EQ(quotes, std::vector{1.1009});
    EXPECT_EQ(feed.requests.size(), 1);
    EXPECT_TRUE(shows(open("EURUSD", "M1"), minutes(-100, 2)));
}

TEST_F(LiveTailTest, ATailFindsTheSameSymbolOfAnotherExchangeButNoOtherChart) {
    tail({":GBPUSD", "M1"}, minutes(1, 1));
    tail({":EURUSD", "M5"}, minutes(1, 1));
    EXPECT_EQ(panel.live_batches, 0);
    tail({"EX:EURUSD", "M1"}, minutes(1, 1));
    EXPECT_EQ(panel.live_batches, 1);
}

TEST_F(LiveTailTest, AGapIsRecoveredAsOneBatchWhileTailsKeepFlowing) {
    tail(EURUSD_M1, minutes(20, 20));
    EXPECT_EQ(panel.status, "Recovering 20 missed live candle(s) from server... Queued 1...");
    EXPECT_EQ(feed.last().kind, Kind::Recover);
    EXPECT_EQ(feed.last().cursor, LAST);
    tail(EURUSD_M1, {bar_at(LAST + 21 * MINUTE, 1.1009)});

    feed.answer(feed.last(), minutes(0, 20));
    EXPECT_TRUE(shows(panel, minutes(-100, 21)));
    EXPECT_EQ(panel.live_batches, 3);
    EXPECT_EQ(panel.renders, 1);
    EXPECT_EQ(panel.status, "Live");
    EXPECT_EQ(prices.back(), 1.1009); // not the answer's older close
}

// The stream has finished the answer's forming bar, and begun the next, before the answer arrives.
TEST_F(LiveTailTest, ARecoveryAnswerThatTheStreamHasOvertakenSetsNoBarBack) {
    CandlePayload forming = bar_at(LAST + 21 * MINUTE, 1.1007);
    forming.volume = 4;
    CandlePayload finished = bar_at(LAST + 21 * MINUTE, 1.1009);
    finished.volume = 25;
    tail(EURUSD_M1, minutes(20, 20));
    tail(EURUSD_M1, minutes(20, 20) + Bars{finished, bar_at(LAST + 22 * MINUTE)});

    feed.answer(feed.last(), minutes(0, 20) + Bars{forming});
    ASSERT_FALSE(feed.seeded.empty());
    EXPECT_EQ(feed.seeded.back().time, finished.time + MINUTE);
    tail(EURUSD_M1, minutes(22, 32)); // the bar has left the tail
    const auto shown = std::ranges::find(panel.view.bars, finished.time, &CandlePayload::time);
    ASSERT_NE(shown, panel.view.bars.end());
    EXPECT_EQ(std::pair(shown->close, shown->volume), std::pair(1.1009, 25.0));
    const auto seeded = std::ranges::find(feed.seeded, finished.time, &CandlePayload::time);
    ASSERT_NE(seeded, feed.seeded.end());
    EXPECT_EQ(seeded->volume, 25.0) << "the feed was seeded with the older state";
}

TEST_F(LiveTailTest, AGapIsAlsoFoundInsideABatchAndBehindAFullOne) {
    tail(EURUSD_M1, minutes(0, 1) + minutes(4, 4));
    EXPECT_EQ(feed.last().cursor, LAST + MINUTE);
    feed.answer(feed.last(), minutes(1, 4));

    tail(EURUSD_M1, minutes(5, 15)); // without the final values of the bar before
    EXPECT_EQ(feed.last().cursor, LAST + 4 * MINUTE);
}

// The control channel's last report was made before the minutes that the stream has caught up
// with, so the guard takes most of them for future bars.
TEST_F(LiveTailTest, AFullTailPastTheNewestBarIsRecoveredFromItAlsoWhenTheGuardThinsIt) {
    control.apply_report(
        {.storage_time = StorageTime{.broker_time_msc = (LAST + MINUTE) * 1000,
                                     .broker_offset_minutes = BROKER_OFFSET_MINUTES}});
    tail(EURUSD_M1, minutes(1, 11));
    ASSERT_FALSE(shows(panel, minutes(-100, 11)));
    ASSERT_EQ(feed.requests.size(), 2);
    EXPECT_EQ(feed.last().kind, Kind::Recover);
    EXPECT_EQ(feed.last().cursor, LAST);
}

TEST_F(LiveTailTest, AGapIsAskedForAgainUntilTheServerHasAnswered) {
    tail(EURUSD_M1, minutes(3, 3));
    feed.fail(feed.last(), "history api http 500");
    EXPECT_EQ(panel.status, WAITING_FOR_LIVE);
    tail(EURUSD_M1, minutes(3, 4));
    EXPECT_EQ(feed.requests.size(), 2);

    advance(10s + 24s); // asked again without a tail, and both attempts time out
    tail(EURUSD_M1, minutes(3, 4));
    ASSERT_EQ(feed.requests.size(), 5);
    EXPECT_EQ(feed.last().cursor, LAST);

    tail(EURUSD_M1, minutes(9, 9)); // a second gap, meanwhile
    feed.answer(feed.last(), {});
    tail(EURUSD_M1, minutes(9, 9));
    EXPECT_EQ(feed.last().cursor, LAST + 4 * MINUTE);
    feed.answer(feed.last(), minutes(4, 9));
    advance(1min);
    tail(EURUSD_M1, minutes(9, 10));
    EXPECT_EQ(feed.requests.size(), 6);
}

} // namespace
} // namespace morvane
