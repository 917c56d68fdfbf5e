/*
 * Checks how a chart gains older bars when it is scrolled back, and what is kept of them. A test
 * opens a chart through the fixture, scrolls, answers the scripted feed's requests in an order of
 * its choice, and compares the bars shown, the stored days and the ids reported as answered or
 * failed. The hourly and minute charts are filled day by day, from stored days and then from
 * server pages, while the daily charts join cached candles with server pages. Pages go out one at
 * a time across panels, so a second scroll waits until the first is answered, fails or is given
 * up. Two rules recur: a chart must not show a hole, and a day that is cut short must not be
 * stored as complete.
 */
#include "loading_fixture.h"

namespace morvane {
namespace {

constexpr EpochSeconds YESTERDAY = TODAY - DAY;

// The day named here is the one the server was searched for, and the bars may cover only a part of
// it.
HistoryPageResponse day_page(EpochSeconds day_start, Bars bars, bool has_more = true) {
    return {.bars = std::move(bars),
            .has_more = has_more,
            .target_day_start = day_start,
            .target_day_end = day_start + DAY};
}

HistoryPageResponse whole_day(EpochSeconds day_start, bool has_more = true) {
    return day_page(day_start, hours_in(day_start, day_start + DAY), has_more);
}

struct DayPagesTest : LoadingTest {
    // The end is exclusive, so the extra hour takes in the bar that opens at NOW.
    Bars since(EpochSeconds start) const { return hours_in(start, NOW + HOUR); }

    FakePanel& panel = open_live("EURUSD", "H1", since(TODAY));
};

TEST_F(DayPagesTest, StoredDaysComeWithoutTheServerWhichIsAskedWhenTheyRunOut) {
    store_days(YESTERDAY, TODAY);
    scroll_back(0);
    EXPECT_TRUE(shows(panel, since(YESTERDAY)));
    // The one request is the chart's first load; the scroll itself was served from the store.
    EXPECT_EQ(feed.requests.size(), 1);

    scroll_back(0);
    EXPECT_EQ(feed.last().cursor, YESTERDAY);
    EXPECT_TRUE(panel.is_covered);
    EXPECT_EQ(panel.overlay_text, "Loading History...");
    advance(900ms);
    EXPECT_EQ(panel.overlay_text, "Loading Server History...");

    feed.answer_page(feed.last(), whole_day(YESTERDAY - DAY, false));
    EXPECT_TRUE(shows(panel, since(YESTERDAY - DAY)));
    EXPECT_TRUE(panel.view.is_exhausted);
    EXPECT_EQ(stored_day(YESTERDAY - DAY).size(), 24);
    // A panel opened later starts with the paged days too, without a scroll of its own.
    EXPECT_TRUE(shows(open("EURUSD", "H1"), since(YESTERDAY - DAY)));
}

TEST_F(DayPagesTest, TwoPanelsOfAPairEachGetTheirBarsInTurn) {
    FakePanel& second = open("EURUSD", "H1");
    scroll_back(0, "first");
    scroll_back(1, "second");
    ASSERT_EQ(feed.requests.size(), 2);
    feed.answer_page(feed.last(), whole_day(YESTERDAY));
    // The load and the first page make two requests; the second panel's page is sent only now. The
    // first answer must not change the second panel, which still waits for its own.
    ASSERT_EQ(feed.requests.size(), 3);
    EXPECT_TRUE(shows(second, since(TODAY)));
    feed.answer_page(feed.last(), whole_day(YESTERDAY));
    EXPECT_TRUE(shows(second, since(YESTERDAY)));
    EXPECT_EQ(second.view.answered, QStringList{"second"});
}

TEST_F(DayPagesTest, ADayThatTheCursorOrTheCountCutsIsShownButNotStored) {
    FakePanel& late = open("EURUSD", "M5");
    // The chart starts five minutes before midnight, so a page up to its cursor lacks yesterday's
    // last bar: 287 of 288. It joins the chart but does not make a complete day.
    feed.answer(feed.last(), bars_in(TODAY - 5 * MINUTE, NOW, 5 * MINUTE));
    scroll_back(1);
    feed.answer_page(feed.last(),
                     day_page(YESTERDAY, bars_in(YESTERDAY, TODAY - 5 * MINUTE, 5 * MINUTE)));
    EXPECT_TRUE(shows(late, bars_in(YESTERDAY, NOW, 5 * MINUTE)));
    EXPECT_EQ(loading->history_store()->load_day_if_complete({":EURUSD", "M5"}, YESTERDAY), Bars{});

    // Of these 47 bars, 24 fill yesterday and 23 fall on the day before, which lacks its first
    // hour. Only yesterday may be stored.
    loading->on_lazy_load_requested(0, {"EURUSD", "H1", panel.view.first_candle_time(), 47, "id"});
    feed.answer_page(feed.last(), {.bars = hours_in(TODAY - 47 * HOUR, TODAY),
                                   .server_days = {{YESTERDAY, 0}, {YESTERDAY - DAY, YESTERDAY}}});
    EXPECT_TRUE(shows(panel, since(TODAY - 47 * HOUR)));
    EXPECT_EQ(stored_day(YESTERDAY).size(), 24);
    EXPECT_THAT(stored_day(YESTERDAY - DAY), testing::IsEmpty());
}

TEST_F(DayPagesTest, AChartThatLeavesItsPairPassesItsPlaceInTheQueueOn) {
    FakePanel& other = open_live("GBPUSD", "H1", since(TODAY));
    scroll_back(0);
    scroll_back(1);
    ASSERT_EQ(feed.requests.size(), 3);
    change(0, "USDJPY", "H1");
    ASSERT_EQ(feed.requests.size(), 5);
    // Two loads and the first page came before. The waiting page is sent fourth, ahead of the
    // other request that the change brings.
    EXPECT_EQ(feed.requests[3].kind, Kind::Page);
    EXPECT_EQ(feed.requests[3].pair.symbol, ":GBPUSD");
    feed.answer_page(feed.requests[3], whole_day(YESTERDAY));
    EXPECT_TRUE(shows(other, since(YESTERDAY)));
}

TEST_F(DayPagesTest, AMinuteChartAsksForAWholeDay) {
    open_live("EURUSD", "M1", bars_in(TODAY, NOW));
    scroll_back(1);
    // The scroll asked for 300 bars, but a day of minutes has 24 * 60 = 1440.
    EXPECT_EQ(feed.last().count, 1440);
}

TEST_F(DayPagesTest, DaysThatBringNothingNewAreWalkedOverFiveTimesAtMost) {
    scroll_back(0);
    for (int answers = 0; answers < 6; ++answers) {
        EXPECT_THAT(panel.view.answered, testing::IsEmpty());
        feed.answer_page(feed.last(), day_page(TODAY, since(TODAY)));
    }
    // One load, the first page and five further tries make seven. The sixth useless answer ends
    // the scroll as answered but not exhausted, so the user can scroll again.
    EXPECT_EQ(feed.requests.size(), 7);
    EXPECT_EQ(panel.view.answered, QStringList{"scroll"});
    EXPECT_FALSE(panel.view.is_exhausted || panel.is_covered);
    EXPECT_THAT(stored_day(TODAY), testing::IsEmpty());
}

TEST_F(DayPagesTest, APageThatNamesNoDayIsSearchedForTheNewestDayThatIsNew) {
    scroll_back(0);
    // The page holds two older days and names neither. Only the newer one is added, and the other
    // is left for a later scroll.
    feed.answer_page(feed.last(), {.bars = since(YESTERDAY - DAY)});
    EXPECT_TRUE(shows(panel, since(YESTERDAY)));
    EXPECT_FALSE(panel.view.is_exhausted);
}

TEST_F(DayPagesTest, TheEndOfHistoryIsToldForTwoSeconds) {
    scroll_back(0);
    feed.answer_page(feed.last(), {.reason = "no-data"});
    EXPECT_TRUE(panel.view.is_exhausted && panel.is_covered);
    EXPECT_EQ(panel.overlay_text, "No More Data ...");
    advance(2s);
    EXPECT_FALSE(panel.is_covered);
}

TEST_F(DayPagesTest, AFailureIsNotTheEndOfHistoryAndFreesTheQueue) {
    const std::function<void()> failures[] = {
        [&] { feed.answer_page(feed.last(), {.reason = "http-500"}); },
        [&] { feed.answer_page(feed.last(), {.reason = "request-error"}); },
        [&] {
            // The request has timed out by now, so the late page must neither add bars nor report
            // the failure a second time.
            advance(12s);
            feed.answer_page(feed.last(), whole_day(YESTERDAY));
        },
        [&] {
            // Replay is never switched off again, so this case has to stay the last one.
            panel.view.in_replay = true;
            feed.answer_page(feed.last(), whole_day(YESTERDAY));
        },
    };
    for (const auto& fail : failures) {
        const std::size_t sent = feed.requests.size();
        panel.view.failed.clear();
        scroll_back(0);
        // Exactly one new request shows that the failure before it has freed the queue.
        ASSERT_EQ(feed.requests.size(), sent + 1);
        fail();
        EXPECT_EQ(panel.view.failed, QStringList{"scroll"});
        EXPECT_FALSE(panel.is_covered || panel.view.is_exhausted);
        EXPECT_TRUE(shows(panel, since(TODAY)));
    }
}

TEST_F(DayPagesTest, RequestsThatCannotBeServedFailAtOnce) {
    // The first request names a pair that the panel does not show, the second has no cursor, and
    // the third is refused by the feed. Each id must still come back, or the view would go on
    // waiting.
    loading->on_lazy_load_requested(0, {"GBPUSD", "H1", NOW, 300, "other pair"});
    loading->on_lazy_load_requested(0, {"EURUSD", "H1", 0, 300, "no cursor"});
    feed.takes_requests = false;
    scroll_back(0, "not sent");
    EXPECT_EQ(panel.view.failed, (QStringList{"other pair", "no cursor", "not sent"}));
    EXPECT_FALSE(panel.is_covered);
}

TEST_F(DayPagesTest, APageForAChartThatHasSinceBeenReloadedLeavesNoHole) {
    scroll_back(0);
    feed.answer_page(feed.last(), day_page(YESTERDAY, hours_in(YESTERDAY + 5 * HOUR, TODAY)));
    scroll_back(0);
    // This is copied because the reload's request becomes the last one. Its page ends at 05:00
    // yesterday, but the reloaded chart starts today, so adding it would leave out 19 hours.
    const ScriptedFeed::Request overtaken = feed.last();
    on_load_data(0);
    feed.answer(feed.last(), since(TODAY));

    feed.answer_page(overtaken, day_page(YESTERDAY, hours_in(YESTERDAY, YESTERDAY + 5 * HOUR)));
    EXPECT_TRUE(shows(panel, since(TODAY)));
    EXPECT_TRUE(shows(open("EURUSD", "H1"), since(TODAY)));
}

using PagingWhileLiveTest = LoadingTest;

TEST_F(PagingWhileLiveTest, APageAndAGapRecoveryInFlightTogetherLeaveNoHoleInEitherOrder) {
    // The end is exclusive, so the last bar opens three hours before NOW. The recovered bars start
    // with that same bar and overlap the chart by one.
    const Bars until_three_hours_ago = hours_in(TODAY, NOW - 2 * HOUR);
    FakePanel& page_first = open_live("EURUSD", "H1", until_three_hours_ago);
    FakePanel& recovery_first = open_live("GBPUSD", "H1", until_three_hours_ago);
    scroll_back(0);
    scroll_back(1); // waits for the first page
    const auto first_page = feed.last();
    // Recoveries do not wait behind the page in flight. The first chart then gets its page before
    // its recovery, and the second chart the other way round.
    tail(EURUSD_H1, {bar_at(NOW)});
    const auto first_recovery = feed.last();
    tail({":GBPUSD", "H1"}, {bar_at(NOW)});
    const auto second_recovery = feed.last();
    ASSERT_EQ(second_recovery.kind, Kind::Recover);

    const Bars recovered = hours_in(NOW - 3 * HOUR, NOW + HOUR);
    feed.answer_page(first_page, whole_day(YESTERDAY));
    const auto second_page = feed.last();
    ASSERT_EQ(second_page.kind, Kind::Page);
    feed.answer(first_recovery, recovered);
    feed.answer(second_recovery, recovered);
    feed.answer_page(second_page, whole_day(YESTERDAY));
    for (const FakePanel* panel : {&page_first, &recovery_first}) {
        EXPECT_TRUE(shows(*panel, hours_in(YESTERDAY, NOW + HOUR)));
        EXPECT_EQ(panel->status, "Live");
    }
    EXPECT_TRUE(shows(open("GBPUSD", "H1"), hours_in(YESTERDAY, NOW + HOUR)));
    EXPECT_EQ(stored_day(YESTERDAY).size(), 24);
}

struct CachePagesTest : LoadingTest {
    // With today's bar the chart has 1000 days, from FIRST to TODAY.
    static constexpr EpochSeconds FIRST = TODAY - 999 * DAY;

    // The days from `first` up to `end` before the chart's first one.
    static Bars days(int first, int end) {
        // Both numbers count back from FIRST and the end is exclusive: days(100, 10) gives 90 bars
        // and leaves the ten days next to the chart out.
        return bars_in(FIRST - first * DAY, FIRST - end * DAY, DAY);
    }
    void cache(const Bars& bars) {
        ASSERT_TRUE(succeeded(store->candles().upsert_bars(EURUSD_D1, bars)));
    }

    // The panel's initializer uses these bars, so they must be declared before it.
    const Bars chart = bars_in(FIRST, TODAY + DAY, DAY);
    FakePanel& panel = open_live("EURUSD", "D1", chart);
};

TEST_F(CachePagesTest, ACachedPageThatJoinsShowsAtOnceAndTheServerSuppliesTheRest) {
    cache(days(100, 0));
    scroll_back(0);
    EXPECT_TRUE(shows(panel, days(100, 0) + chart));
    EXPECT_EQ(feed.last().cursor, FIRST - 100 * DAY);
    // The cache supplied 100 of the 300 bars asked for, so the server is asked for the other 200,
    // before the oldest cached one.
    EXPECT_EQ(feed.last().count, 200);

    feed.answer_page(feed.last(), {.bars = days(300, 100), .has_more = true});
    EXPECT_TRUE(shows(panel, days(300, 0) + chart));
    EXPECT_TRUE(shows(open("EURUSD", "D1"), days(300, 0) + chart));
    // The page may reach the cache after it is shown, hence the wait for 1000 + 300 bars.
    EXPECT_TRUE(wait_until([&] { return store->candles().get_bars(EURUSD_D1)->size() == 1300; }));
}

TEST_F(CachePagesTest, ADetachedCachedPageWaitsForAServerPageThatReachesIt) {
    cache(days(100, 10));
    scroll_back(0);
    EXPECT_TRUE(shows(panel, chart));
    // These ten days close the gap between the cached bars and the chart, so both parts appear
    // together.
    feed.answer_page(feed.last(), {.bars = days(10, 0)});
    EXPECT_TRUE(shows(panel, days(100, 0) + chart));
    EXPECT_FALSE(panel.view.is_exhausted);
}

TEST_F(CachePagesTest, ADetachedCachedPageIsLeftOutWhenTheServerPageFallsShortOfIt) {
    cache(days(100, 10));
    scroll_back(0);
    // The page reaches back five days and the cache begins eleven days back, so days six to ten
    // would be missing between them.
    feed.answer_page(feed.last(), {.bars = days(5, 0), .has_more = true});
    EXPECT_TRUE(shows(panel, days(5, 0) + chart));
}

} // namespace
} // namespace morvane
