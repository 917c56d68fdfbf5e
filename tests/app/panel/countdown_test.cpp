/*
 * Checks the text of the countdown to a bar's close on fake time. A bar or a server record
 * supplies the time, the scheduler moves it on, and the label is read back as text. Without a
 * usable server time the fake clock stands in. Order matters within a test, because a time already
 * taken decides which later ones are ignored.
 */
#include "app/panel/candle_countdown.h"
#include "base/core/date_text.h"
#include "support/fake_time.h"
#include "support/testing.h"

namespace morvane {
namespace {

constexpr EpochSeconds NOON = FakeClock::DEFAULT_START;
constexpr EpochMillis NOON_MS = NOON * 1000;
constexpr EpochMillis THREE_HOURS_MS = 3 * SECONDS_PER_HOUR * 1000;

class CountdownTest : public testing::Test {
protected:
    // Advancing the scheduler moves its clock as well: 2300 ms after the start, a bar of NOON is
    // seeded with 57.7 seconds left.
    QString after(Millis duration) {
        scheduler.advance(duration);
        return countdown.label_text();
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    CandleCountdown countdown{clock, scheduler};
};

TEST_F(CountdownTest, EasesThePacketLagInAndRollsOverWithoutANewBar) {
    scheduler.advance(2300ms);
    countdown.seed("M1", {.time = NOON});
    EXPECT_EQ(countdown.label_text(), "Close: 00:57.700");
    // The 2.3 seconds of lag are given back gradually. Halfway through the minute half is
    // returned: 57.7 - 30 + 1.15 = 28.85.
    EXPECT_EQ(after(30s), "Close: 00:28.850");

    // Once anchored, the countdown follows elapsed time, so this jump of the clock must not show.
    clock.set_now(NOON + 999);
    countdown.seed("M1", {.time = NOON});
    countdown.seed("M1", {.time = NOON - 60});
    EXPECT_EQ(countdown.label_text(), "Close: 00:28.850") << "neither bar anchors anew";
    EXPECT_EQ(after(30s), "Close: 00:59.999");
    // 125 seconds are two whole minutes and 5 seconds, which leaves 55; no lag remains in the
    // later minutes.
    EXPECT_EQ(after(125s), "Close: 00:55.000");
}

TEST_F(CountdownTest, CorrectsTenSecondsOfLagAtMostAndDoesNotJumpAtTheNextBar) {
    scheduler.advance(25s);
    countdown.seed("M1", {.time = NOON});
    // The bar is 85 seconds old; less the 10 that may be corrected that is 75, or 15 seconds into
    // the second minute, so 45 remain. By the clock alone the next bar would give 35.
    EXPECT_EQ(after(60s), "Close: 00:45.000");
    countdown.seed("M1", {.time = NOON + 60});
    EXPECT_EQ(countdown.label_text(), "Close: 00:45.000");
}

TEST_F(CountdownTest, ShowsHoursFromH1AndNeverAFullPeriod) {
    for (const auto& [timeframe, text] :
         {std::pair{"M15", "14:59"}, {"H1", "00:59:59"}, {"H4", "03:59:59"}, {"W1", "167:59:59"}}) {
        // Without this the anchor of the previous timeframe would still be in place.
        countdown.clear();
        countdown.seed(timeframe, {.time = NOON});
        EXPECT_EQ(countdown.short_text(), text);
        EXPECT_EQ(countdown.label_text(), "Close: " + QString(text) + ".999");
    }
}

TEST_F(CountdownTest, AClosedBarOrAnUnknownTimeframeStopsIt) {
    countdown.seed("M1", {.time = NOON});
    countdown.seed("M1", {.time = NOON, .confirmed = true});
    EXPECT_EQ(after(1s), "");
    countdown.seed("M1", {.time = NOON});
    countdown.seed("tick", {.time = NOON});
    EXPECT_EQ(after(1s), "");
}

TEST_F(CountdownTest, RunsOnTheServersTimeWhereABarOrARecordGivesOne) {
    constexpr EpochMillis SERVER_NOW = NOON_MS + 20'000;
    constexpr EpochMillis BROKER_NOW = SERVER_NOW + THREE_HOURS_MS;
    const QString iso = iso_utc_text(SERVER_NOW);
    const struct {
        const char* name;
        StorageTime record;
        CandlePayload bar;
        const char* shown;
    } cases[] = {
        {"dated record", {.utc_time = iso, .updated_at = iso}, {}, "00:40"},
        {"broker record",
         {.broker_time_msc = BROKER_NOW, .broker_offset_minutes = 180},
         {},
         "00:40"},
        {"tick time", {}, {.utc_time_msc = SERVER_NOW}, "00:40"},
        {"offset from the bar's two times",
         {},
         {.broker_open_ts = NOON + THREE_HOURS_MS / 1000, .broker_time_msc = BROKER_NOW},
         "00:40"},
        {"record seeded from the report", {.utc_time = iso}, {}, "00:55"},
        {"broker time without an offset", {.broker_time_msc = BROKER_NOW}, {}, "00:55"},
        {"before the year 2000", {.utc_time_msc = 20'000}, {}, "00:55"},
    };
    clock.set_now(NOON + 5);
    // Taken by value, because the cases are const and the bar still needs its opening time.
    for (auto entry : cases) {
        CandleCountdown fresh(clock, scheduler);
        fresh.update_candle_countdown_clock(entry.record);
        entry.bar.time = NOON;
        fresh.seed("M1", entry.bar);
        EXPECT_EQ(fresh.short_text(), entry.shown) << entry.name;
    }
}

TEST_F(CountdownTest, ABarOnTheBrokersClockTakesTheBrokersTimeUnconverted) {
    // The broker's time is one minute past the bar's opening as it stands, hence 14:00. Taking off
    // the 180 minutes would put it hours before the bar.
    countdown.seed(
        "M15", {.time = NOON, .broker_offset_minutes = 180, .broker_time_msc = NOON_MS + 60'000});
    EXPECT_EQ(countdown.short_text(), "14:00");
}

TEST_F(CountdownTest, ARunningCountdownIgnoresSamplesThatDifferByTheirTravelTime) {
    countdown.seed("M1", {.time = NOON});
    countdown.update_candle_countdown_clock({.utc_time_msc = NOON_MS + 10'000});
    // The first record moved the countdown to 50 seconds left. Taking this one or the next would
    // give 48.5 or 59 instead.
    countdown.update_candle_countdown_clock({.utc_time_msc = NOON_MS + 11'500});
    countdown.update_candle_countdown_clock({.utc_time_msc = NOON_MS + 1'000});
    EXPECT_EQ(after(1s), "Close: 00:49.000");

    countdown.clear();
    countdown.update_candle_countdown_clock({.utc_time_msc = NOON_MS + 5'000});
    // The record before the bar holds: 5 seconds have passed, although the bar's own time says 1
    // ms.
    countdown.seed("M1", {.time = NOON, .utc_time_msc = NOON_MS + 1});
    EXPECT_EQ(countdown.short_text(), "00:55");
}

TEST_F(CountdownTest, ABarCatchesUpAfterAnOldFirstSampleButLaterRecordsAreIgnored) {
    countdown.update_candle_countdown_clock({.utc_time_msc = NOON_MS - THREE_HOURS_MS});
    // Here the bar is three hours ahead of the sample, so its time replaces the old one: 60:00 -
    // 00:20 = 59:40.
    countdown.seed("H1", {.time = NOON, .utc_time_msc = NOON_MS + 20'000});
    EXPECT_EQ(countdown.short_text(), "00:59:40");

    for (const Millis ahead : {Millis(3s), Millis(30min)}) {
        countdown.update_candle_countdown_clock({.utc_time_msc = NOON_MS + 20'000 + ahead.count()});
        EXPECT_EQ(countdown.short_text(), "00:59:40") << ahead.count();
    }
}

TEST_F(CountdownTest, TheSpreadShowsOnlyBesideARunningCountdown) {
    countdown.set_real_server_spread_text(" 1.5 ");
    EXPECT_EQ(countdown.label_text(), "");
    countdown.seed("M1", {.time = NOON});
    EXPECT_EQ(countdown.label_text(), "Close: 00:59.999 | Spread: 1.5");
    countdown.clear_real_server_spread_text();
    EXPECT_EQ(countdown.label_text(), "Close: 00:59.999");
}

} // namespace
} // namespace morvane
