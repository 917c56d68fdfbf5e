/*
 * Checks how a chart opens from locally stored bars and what it then asks of the server. Bars are
 * stored first and the panel opened after, so the state of the cache decides between going live,
 * recovering a few bars and loading afresh. Answers, failures and live tails are then fed in by
 * hand, and the panel and the store are compared with the bars expected.
 */
#include "loading_fixture.h"

namespace morvane {
namespace {

struct ChartCacheFirstTest : LoadingTest {
    ChartCacheFirstTest() : LoadingTest({.phase1_enabled = false}) {}

    // The last bar opens gap minutes before NOW, because bars_in leaves out its end: a gap of 5
    // ends the range at NOW - 4 minutes, and a gap of 0 includes the bar opening at NOW.
    static Bars minutes_behind(int gap, int count = 300) {
        const EpochSeconds end = NOW - (gap - 1) * MINUTE;
        return bars_in(end - count * MINUTE, end);
    }
    FakePanel& open_cached(const QString& symbol, const Bars& bars) {
        EXPECT_TRUE(succeeded(store->candles().upsert_bars({":" + symbol, "M1"}, bars)));
        return open(symbol, "M1");
    }
    // Waits, because live and loaded bars may reach the store after the panel has them.
    bool comes_to_hold(const PairKey& pair, std::size_t count) {
        return wait_until([&] { return store->candles().get_bars(pair)->size() == count; });
    }
};

TEST_F(ChartCacheFirstTest, TheCachesLagDecidesWhatIsAskedFor) {
    Bars stale_live = minutes_behind(0);
    // With 300 bars ending at NOW, index 290 opens 9 minutes earlier, which is the cursor expected
    // for this case.
    stale_live[290].confirmed = stale_live[291].confirmed = false;
    const struct {
        QString symbol;
        Bars cached;
        int shown;
        QString status;
        Kind kind;
        EpochSeconds cursor;
    } cases[] = {
        {"A", minutes_behind(5), 300, "Recovering 5 bars from server...", Kind::Recover,
         NOW - 5 * MINUTE},
        {"B", minutes_behind(400), 300, "Local gap is 400 bars. Loading fresh 300 bars...",
         Kind::Preload, 0},
        {"C", stale_live, 298, "Repairing 2 unconfirmed local candle(s)...", Kind::Recover,
         NOW - 9 * MINUTE},
        {"D", minutes_behind(0, 250), 0, "Loading fresh 300 bars from server...", Kind::Preload, 0},
    };
    // A short lag recovers from the last cached bar and a long one loads afresh, both showing the
    // cache meanwhile. Unconfirmed bars are hidden and recovered from the first of them. With only
    // 250 bars nothing is shown and the panel stays covered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol.toStdString());
        FakePanel& panel = open_cached(c.symbol, c.cached);
        EXPECT_EQ(panel.view.candle_count(), c.shown);
        EXPECT_EQ(panel.is_covered, c.shown == 0);
        EXPECT_EQ(panel.status, c.status + " Queued 1...");
        EXPECT_EQ(feed.last().kind, c.kind);
        EXPECT_EQ(feed.last().cursor, c.cursor);

        feed.answer(feed.last(), minutes_behind(0, c.kind == Kind::Preload ? 500 : 10));
        EXPECT_EQ(panel.view.bars.back().time, NOW - BROKER_OFFSET);
        // For A, five of the ten bars are new, giving 305. For C, the answer fills the two hidden
        // places.
        EXPECT_EQ(panel.view.candle_count(), c.symbol == "A" ? 305 : 300);
        EXPECT_TRUE(panel.accepts_live);
    }
    // The 300 old bars and 300 new ones do not overlap, so only 300 of the 500 answered were
    // stored.
    EXPECT_TRUE(comes_to_hold({":B", "M1"}, 600));
}

TEST_F(ChartCacheFirstTest, ACurrentCacheGoesLiveWithoutTheServerAndTakesInTheTails) {
    FakePanel& panel = open_cached("EURUSD", minutes_behind(0));
    EXPECT_EQ(panel.status, WAITING_FOR_LIVE);
    EXPECT_THAT(feed.requests, testing::IsEmpty());
    // One minute past the cache, so it adds a bar and does not replace one.
    tail(EURUSD_M1, {bar_at(NOW + MINUTE)});
    ASSERT_TRUE(comes_to_hold(EURUSD_M1, 301));
    const CandlePayload stored = store->candles().get_bars(EURUSD_M1)->back();
    EXPECT_EQ(stored.confirmed, false);
    EXPECT_EQ(stored.source, "dp-live-tail");
}

TEST_F(ChartCacheFirstTest, ARecoveryDoesNotTakeAPreloadForItsAnswer) {
    FakePanel& panel = open_cached("EURUSD", minutes_behind(5));
    // The same request in all but its kind, so the kind alone must make the panel ignore it and
    // run into the timeout.
    ScriptedFeed::Request substitute = feed.last();
    substitute.kind = Kind::Preload;
    feed.answer(substitute, minutes_behind(0));
    advance(24s);
    EXPECT_EQ(panel.status, "Server bootstrap timed out. Reload to retry.");
    EXPECT_TRUE(shows(panel, minutes_behind(5)));
}

// The stale bars are left out of the seed, so a chart that goes live without their repair has a
// hole in their place until the server has filled it.
TEST_F(ChartCacheFirstTest, AFailedRepairIsRecoveredFromTheFirstStaleBar) {
    Bars cached = minutes_behind(0);
    // Eight bars, from 11 to 4 minutes before NOW, which leaves 292 to show.
    for (int i = 288; i < 296; ++i)
        cached[i].confirmed = false;
    FakePanel& panel = open_cached("EURUSD", cached);
    ASSERT_EQ(panel.view.candle_count(), 292);
    ASSERT_EQ(feed.last().kind, Kind::Recover);

    feed.fail(feed.last(), "Service unavailable");
    EXPECT_TRUE(panel.accepts_live);
    tail(EURUSD_M1, {bar_at(NOW + MINUTE)});
    const ScriptedFeed::Request recovery = feed.last();
    ASSERT_EQ(recovery.kind, Kind::Recover);
    // Answers from the cursor the panel chose, so a cursor later than the first stale bar would
    // leave a hole in the unbroken range expected next.
    feed.answer(recovery, bars_in(recovery.cursor, NOW + 2 * MINUTE));
    EXPECT_TRUE(shows(panel, bars_in(NOW - 299 * MINUTE, NOW + 2 * MINUTE)));
    EXPECT_TRUE(panel.accepts_live);
}

TEST_F(ChartCacheFirstTest, AnUnreadableCacheStopsTheLoadAndLeavesThePanelUsable) {
    // With the table gone, reading the cache fails. The panel must then neither ask the server nor
    // stay covered or busy.
    ASSERT_TRUE(
        succeeded(store->database().write([](Sql& sql) { sql.run_script("DROP TABLE candles"); })));
    FakePanel& panel = open("EURUSD", "M1");
    EXPECT_THAT(feed.requests, testing::IsEmpty());
    EXPECT_FALSE(panel.is_covered || panel.is_busy);
}

} // namespace
} // namespace morvane
