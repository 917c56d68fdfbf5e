#include "data/loading/history/day_file_history.h"
#include "data/loading/history/trading_weekends.h"
#include "data/loading/rules/bar_guard.h"
#include "data/storage/history_days.h"
#include "loading_fixture.h"
#include "support/held_write_lock.h"

#include <QDir>
#include <QDirIterator>

namespace morvane {
namespace {

using DayFilesTest = LoadingTest;

constexpr EpochSeconds MONDAY = TODAY - 2 * DAY;
constexpr EpochSeconds SATURDAY = MONDAY - 2 * DAY;

TEST_F(DayFilesTest, AnAnswerIsShownWholeButOnlyItsWholePastDaysAreStored) {
    // It begins an hour into Sunday, which would pass for complete, and Monday closes early.
    const Bars answer =
        hours_in(MONDAY - DAY + HOUR, MONDAY + 15 * HOUR) + hours_in(MONDAY + DAY, NOW + HOUR);
    EXPECT_TRUE(shows(open_live("EURUSD", "H1", answer), answer));
    EXPECT_THAT(stored_day(MONDAY - DAY), testing::IsEmpty());
    EXPECT_THAT(stored_day(MONDAY), testing::IsEmpty());
    EXPECT_EQ(stored_day(MONDAY + DAY).size(), 24);
    EXPECT_THAT(stored_day(TODAY), testing::IsEmpty());
}

// Out of order, with a bar twice (the later one wins) and one before the first day, an answer
// keeps and stores what it would in order.
TEST_F(DayFilesTest, AnAnswerOutOfOrderKeepsTheDaysThatItWouldInOrder) {
    const BarGuard guard(control, clock);
    TradingWeekends weekends(store->state(), loading->history_store().get());
    DayFileHistory days(EURUSD_H1, *loading->history_store(), guard, weekends, 10'000);
    const Bars in_order = hours_in(MONDAY + 5 * HOUR, TODAY + 3 * HOUR);
    Bars answer = in_order;
    std::ranges::reverse(answer);
    answer.push_back(in_order[30]);
    answer.back().close = answer.back().high = 1.2;
    answer.push_back({.time = HOUR, .open = 1, .high = 1, .low = 1, .close = 1});

    const Bars kept = days.persist_historical_bars(answer, 0);
    ASSERT_EQ(kept.size(), in_order.size());
    EXPECT_EQ(kept, days.persist_historical_bars(sorted_unique_bars(answer), 0));
    EXPECT_EQ(kept[30].close, 1.2);
    EXPECT_THAT(stored_day(MONDAY), testing::IsEmpty());
    ASSERT_EQ(stored_day(MONDAY + DAY).size(), 24);
    EXPECT_EQ(stored_day(MONDAY + DAY)[30 - 19].close, 1.2);
}

TEST_F(DayFilesTest, AnAnswerIsShownWithoutWaitingForTheStoreAndItsDaysAreWrittenBeforeTheEnd) {
    const Bars answer = hours_in(MONDAY, NOW + HOUR);
    HeldWriteLock lock(store->db_path(), 2s);
    EXPECT_TRUE(shows(open_live("EURUSD", "H1", answer), answer));
    EXPECT_FALSE(lock.was_let_go());
    lock.let_go();

    loading->close();
    const auto days = HistoryFileStore::open(store->db_path(), store.file_path("hist")).value();
    for (const EpochSeconds day : {MONDAY, MONDAY + DAY})
        EXPECT_EQ(days->load_day_if_complete(EURUSD_H1, day).value().size(), 24u);
}

TEST_F(DayFilesTest, StoredDaysShowAtOnceAndAreJoinedByTheAnswerWhoseValuesWin) {
    store_days(MONDAY, TODAY);
    FakePanel& panel = open("EURUSD", "H1");
    EXPECT_TRUE(shows(panel, hours_in(MONDAY, TODAY)));
    EXPECT_FALSE(panel.is_covered);

    Bars answer = hours_in(MONDAY + 20 * HOUR, NOW + HOUR);
    answer.erase(answer.begin() + 10); // a bar of Tuesday that only the file has
    answer[12].close = 1.1009;
    feed.answer(feed.last(), answer);
    EXPECT_TRUE(shows(panel, hours_in(MONDAY, NOW + HOUR)));
    EXPECT_EQ(stored_day(MONDAY).size(), 24);
    ASSERT_EQ(stored_day(MONDAY + DAY).size(), 24);
    EXPECT_EQ(stored_day(MONDAY + DAY)[9].close, 1.1009);
    EXPECT_EQ(panel.view.bars[33].close, 1.1009);
}

// The days are read and decoded elsewhere: the load returns before they are on the chart, and each
// chart asks the server once they are shown, in the order in which the charts loaded.
TEST_F(DayFilesTest, StoredDaysAreReadElsewhereAndEachChartAsksInTurnOnceTheyAreShown) {
    const PairKey pound_pair(":GBPUSD", "H1");
    store_days(MONDAY, TODAY);
    ASSERT_TRUE(
        loading->history_store()->write_historical_days(pound_pair, hours_in(MONDAY, TODAY), 0));
    FakePanel& euro = window.add("EURUSD", "H1");
    FakePanel& pound = window.add("GBPUSD", "H1");
    loading->load_panel_data(0);
    loading->load_panel_data(1);
    EXPECT_EQ(euro.view.candle_count(), 0);
    EXPECT_EQ(pound.view.candle_count(), 0);
    EXPECT_THAT(feed.requests, testing::IsEmpty());

    settle();
    EXPECT_TRUE(shows(euro, hours_in(MONDAY, TODAY)));
    EXPECT_TRUE(shows(pound, hours_in(MONDAY, TODAY)));
    ASSERT_EQ(feed.requests.size(), 2);
    EXPECT_EQ(feed.requests[0].pair, EURUSD_H1);
    EXPECT_EQ(feed.requests[1].pair, pound_pair);
}

// A chart that is switched to another pair, or closed, while its days are read takes nothing of
// them, and its pair is not asked for.
TEST_F(DayFilesTest, AChartSwitchedOrClosedBeforeItsDaysArriveTakesNothing) {
    store_days(MONDAY, TODAY);
    FakePanel& switched = window.add("EURUSD", "H1");
    loading->load_panel_data(0);
    change(0, "GBPUSD", "H1");
    EXPECT_TRUE(shows(switched, {}));
    ASSERT_EQ(feed.requests.size(), 1);
    EXPECT_EQ(feed.last().pair, PairKey(":GBPUSD", "H1"));

    FakePanel& closed = window.add("EURUSD", "H1");
    loading->load_panel_data(1);
    loading->forget_panels();
    settle();
    EXPECT_TRUE(shows(closed, {}));
    EXPECT_EQ(feed.requests.size(), 1);
}

// The answer joins the days as they were read for the first picture, without reading them again,
// unless one of them has been written since.
TEST_F(DayFilesTest, TheAnswerJoinsTheDaysAsReadForTheFirstPictureUnlessOneChangedSince) {
    for (const bool tuesday_changes : {true, false}) {
        SCOPED_TRACE(tuesday_changes ? "Tuesday written again" : "the files gone");
        loading->forget_panels();
        window.panels.clear();
        store_days(MONDAY, TODAY);
        FakePanel& panel = open("EURUSD", "H1");
        ASSERT_TRUE(shows(panel, hours_in(MONDAY, TODAY)));

        Bars tuesday = hours_in(MONDAY + DAY, TODAY);
        tuesday[6].close = tuesday[6].high = 1.2;
        if (tuesday_changes)
            ASSERT_TRUE(
                loading->history_store()->write_complete_day(EURUSD_H1, MONDAY + DAY, tuesday));
        else
            ASSERT_TRUE(QDir(store.file_path("hist")).removeRecursively());

        Bars answer = hours_in(MONDAY + 20 * HOUR, NOW + HOUR);
        answer.erase(answer.begin() + 10); // Tuesday 06:00, which only the file has
        feed.answer(feed.last(), answer);
        ASSERT_TRUE(shows(panel, hours_in(MONDAY, NOW + HOUR)));
        EXPECT_EQ(panel.view.bars[30].close == 1.2, tuesday_changes);
    }
}

TEST_F(DayFilesTest, StoredDaysAreNotJoinedAcrossAMissingOne) {
    store_days(MONDAY - 7 * DAY, SATURDAY);
    const Bars answer = hours_in(MONDAY + DAY, NOW + HOUR);
    FakePanel& panel = open_live("EURUSD", "H1", answer);
    EXPECT_TRUE(shows(panel, answer));
    scroll_back(0);
    EXPECT_EQ(feed.last().cursor, MONDAY + DAY);
}

TEST_F(DayFilesTest, AWeekendIsPassedOverUntilTheSymbolIsSeenToTradeThen) {
    store_days(SATURDAY - DAY, SATURDAY);
    const Bars answer = hours_in(MONDAY, NOW + HOUR);
    FakePanel& panel = open_live("EURUSD", "H1", answer);
    EXPECT_TRUE(shows(panel, hours_in(SATURDAY - DAY, SATURDAY) + answer));

    open_live("EURUSD", "D1", {bar_at(SATURDAY)});
    loading.emplace(window, feed, control, *store, settings, clock, scheduler,
                    LoadingSettings{.history_root = store.file_path("hist")});
    load(0);
    feed.answer(feed.last(), answer);
    EXPECT_TRUE(shows(panel, answer));
}

TEST_F(DayFilesTest, ASaturdayStoredOnAnotherTimeframeShowsThatTheWeekendIsMissing) {
    store_days(SATURDAY - DAY, SATURDAY);
    ASSERT_EQ(loading->history_store()->write_complete_day(EURUSD_M1, SATURDAY,
                                                           bars_in(SATURDAY, SATURDAY + DAY)),
              true);
    const Bars answer = hours_in(MONDAY, NOW + HOUR);
    EXPECT_TRUE(shows(open_live("EURUSD", "H1", answer), answer));
}

TEST_F(DayFilesTest, AnAnswerThatArrivesAfterMidnightDoesNotStoreItsHalfFormedDay) {
    advance(10h - 5s);
    report_time();
    open("EURUSD", "H1");
    advance(10s);
    report_time();
    feed.answer(feed.last(), hours_in(TODAY, TODAY + DAY));
    EXPECT_THAT(stored_day(TODAY), testing::IsEmpty());

    advance(2h);
    report_time();
    on_load_data(0);
    feed.answer(feed.last(), hours_in(TODAY, TODAY + DAY + HOUR));
    EXPECT_EQ(stored_day(TODAY).size(), 24);
}

TEST_F(DayFilesTest, AChartLeftOnStoredDaysSeedsNothingAndCatchesUpWithTheFirstTail) {
    store_days(MONDAY - DAY, MONDAY);
    FakePanel& panel = open("EURUSD", "H1", LoadReason::Reload);
    feed.fail(feed.last(), "history api http 503");
    EXPECT_TRUE(feed.ready.contains(EURUSD_H1));
    EXPECT_THAT(feed.seeded, testing::IsEmpty());

    tail(EURUSD_H1, {bar_at(NOW)});
    EXPECT_EQ(feed.last().cursor, MONDAY - HOUR);
    feed.answer(feed.last(), hours_in(MONDAY - HOUR, NOW + HOUR));
    EXPECT_TRUE(shows(panel, hours_in(MONDAY - DAY, NOW + HOUR)));
    for (const EpochSeconds day : {MONDAY - DAY, MONDAY, MONDAY + DAY})
        EXPECT_EQ(stored_day(day).size(), 24);
}

// A change of data source reloads the charts a turn each: each reads its days again elsewhere,
// shows them as it did, page and all, and only then asks the new server.
TEST_F(DayFilesTest, AChangeOfSourceShowsEachChartItsStoredDaysAgainBeforeAskingTheServer) {
    const PairKey pound_pair(":GBPUSD", "M1");
    store_days(MONDAY, TODAY);
    // More minutes than a page, which is all that a chart shows of them.
    const Bars minutes = bars_in(TODAY - 5 * DAY, TODAY, MINUTE);
    ASSERT_TRUE(loading->history_store()->write_historical_days(pound_pair, minutes, 0));
    loading->arm_startup_chart_init();
    advance(120ms);
    FakePanel& euro = open("EURUSD", "H1");
    FakePanel& pound = open("GBPUSD", "M1");
    // The server has nothing newer.
    for (const ScriptedFeed::Request& request : std::vector(feed.requests))
        feed.fail(request, "no-data");
    advance(5s);
    ASSERT_TRUE(shows(euro, hours_in(MONDAY, TODAY)));
    const Bars pound_page(minutes.end() - history_days::lazy_page_bar_target("M1"), minutes.end());
    ASSERT_TRUE(shows(pound, pound_page));

    const std::size_t asked = feed.requests.size();
    const int renders = euro.renders + pound.renders;
    loading->reload_all_charts({.clear_existing = false, .reason = LoadReason::SourceChange});
    // Every chart's turn has come and gone, and each waits for its days.
    scheduler.run_due();
    EXPECT_TRUE(loading->is_reading());
    EXPECT_EQ(feed.requests.size(), asked);
    settle();
    run_due();
    EXPECT_GE(euro.renders + pound.renders, renders + 2);
    EXPECT_TRUE(shows(euro, hours_in(MONDAY, TODAY)));
    EXPECT_TRUE(shows(pound, pound_page));
    ASSERT_EQ(feed.requests.size(), asked + 2);
    EXPECT_EQ(feed.requests[asked].pair, EURUSD_H1);
    EXPECT_EQ(feed.requests[asked + 1].pair, pound_pair);
}

TEST_F(DayFilesTest, ADamagedDayIsFetchedAgain) {
    store_days(MONDAY, MONDAY + DAY);
    QDirIterator files(store.file_path("hist"), {"*.mvnd"}, QDir::Files,
                       QDirIterator::Subdirectories);
    ASSERT_TRUE(QFile::resize(files.next(), 40));

    FakePanel& panel = open_live("EURUSD", "H1", hours_in(MONDAY + DAY, NOW + HOUR));
    scroll_back(0);
    feed.answer_page(feed.last(), {.bars = hours_in(MONDAY, MONDAY + DAY)});
    EXPECT_TRUE(shows(panel, hours_in(MONDAY, NOW + HOUR)));
    EXPECT_EQ(stored_day(MONDAY).size(), 24);
}

} // namespace
} // namespace morvane
