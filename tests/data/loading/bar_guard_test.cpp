/*
 * Checks the guard that bars pass through before they reach a chart: it repairs their times, drops
 * those from the future or with unusable prices, and trims extreme wicks. What counts as the
 * future depends on the best clock available, which the tests steer through control reports,
 * through times on the bar and through the fake clock.
 */
#include "data/loading/rules/bar_guard.h"

#include "data/feeds/control_reports.h"
#include "sample_bars.h"
#include "support/recorded_bars.h"
#include "support/testing.h"

#include <limits>

namespace morvane {
namespace {

constexpr EpochSeconds UTC_NOW = FakeClock::DEFAULT_START;

struct BarGuardTest : testing::Test {
    // Broker time goes in as seconds and is reported in milliseconds, always with the same offset.
    void report(EpochSeconds broker_time) {
        ControlSnapshot snapshot;
        snapshot.storage_time.emplace();
        snapshot.storage_time->broker_time_msc = broker_time * 1000;
        snapshot.storage_time->broker_offset_minutes = BROKER_OFFSET_MINUTES;
        control.apply_report(snapshot);
    }

    Bars guarded(Bars bars, const QString& timeframe = "M1") const {
        return guard.sanitize_bar_series_for_chart(timeframe, std::move(bars));
    }

    FakeClock clock;
    ControlReports control{clock};
    BarGuard guard{control, clock};
};

TEST_F(BarGuardTest, RepairsTimes) {
    report(NOW);
    // A day in the past, so the rule against future bars cannot interfere.
    constexpr EpochSeconds U = UTC_NOW - DAY;
    const struct {
        const char* what;
        const char* timeframe;
        EpochSeconds time, utc, broker;
        QString source;
        EpochSeconds expected;
        std::optional<int> offset;
    } cases[] = {
        {"missing", "M1", 0, U, 0, "", U, std::nullopt},
        {"drifted", "M1", U + 600, U, U + 2 * HOUR, "", U, 120},
        {"broker-stamped", "M1", U + 2 * HOUR, 0, U + 2 * HOUR, "", U, 120},
        {"other season", "H4", U, 0, U + 3 * HOUR, "", U, 180},
        {"from a view", "M1", U, U, U, VISIBLE_RELOAD_SOURCE, U, 0},
    };
    // A UTC open time wins over a drifted time. Without one, a time equal to the broker's is moved
    // back by the reported 120 minutes, but a time three hours from the broker's is kept and its
    // offset becomes 180.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CandlePayload bar = bar_at(c.broker);
        bar.time = c.time;
        bar.open_time_utc = c.utc;
        bar.source = c.source;
        const Bars result = guarded({bar}, c.timeframe);
        ASSERT_EQ(result.size(), 1);
        EXPECT_EQ(result[0].time, c.expected);
        EXPECT_EQ(result[0].broker_offset_minutes, c.offset);
    }
}

TEST_F(BarGuardTest, DropsBarsFromTheFutureOfTheBestClock) {
    // Without a report, an M1 bar may lie up to 120 seconds ahead, inclusive. A D1 bar has far
    // more room.
    EXPECT_EQ(guarded({bar_at(NOW + 120)}).size(), 1);
    EXPECT_THAT(guarded({bar_at(NOW + 121)}), testing::IsEmpty());
    EXPECT_EQ(guarded({bar_at(NOW + 2 * DAY)}, "D1").size(), 1);

    report(NOW - HOUR);
    CandlePayload bar = bar_at(NOW);
    EXPECT_THAT(guarded({bar}), testing::IsEmpty());
    // The bar's own broker time is later than the reported one and makes it acceptable; its UTC
    // time, set further down, takes precedence over both and puts it an hour ahead again.
    bar.broker_time_msc = NOW * 1000 + 500;
    EXPECT_EQ(guarded({bar}).size(), 1);
    EXPECT_EQ(guard.trusted_now_seconds(bar), UTC_NOW);
    bar.utc_time_msc = (UTC_NOW - HOUR) * 1000;
    EXPECT_THAT(guarded({bar}), testing::IsEmpty());
}

TEST_F(BarGuardTest, TimeGoesOnWhileTheControlChannelIsSilentOrRepeatsItself) {
    report(NOW);
    clock.advance(10min);
    clock.set_now(UTC_NOW - DAY);
    report(NOW);
    // Ten minutes ahead would be too far if the clock set back or the repeated report had also set
    // back the guard's time.
    EXPECT_EQ(guarded({bar_at(NOW + 10 * MINUTE)}).size(), 1);
}

TEST_F(BarGuardTest, DropsPricesThatAreNotFiniteAndKeepsTheLaterOfTwoEqualBars) {
    // Three minutes plus a second bar for the first of them. Two are then spoiled, and of the
    // equal pair the one closing at 1.1002 stays.
    Bars bars = bars_in(NOW - 3 * MINUTE, NOW) + Bars{bar_at(NOW - 3 * MINUTE, 1.1002)};
    bars[1].high = std::numeric_limits<double>::infinity();
    bars[2].close = std::numeric_limits<double>::quiet_NaN();
    const Bars result = guarded(bars);
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].close, 1.1002);
}

TEST_F(BarGuardTest, CutsOnlyAbsurdWicksAndJudgesByRecentBars) {
    // The wide bars leave the reference before the wicks come.
    Bars bars = bars_in(NOW - 700 * MINUTE, NOW);
    // Leaves 298 ordinary bars between the wide ones and the first wick.
    for (std::size_t i = 0; i < 400; ++i)
        bars[i].high = 1.15;
    CandlePayload& absurd = bars[698];
    absurd.close = 1.101;
    absurd.high = 1.2;
    absurd.low = 1.099;
    bars[699].high = 1.13;

    const Bars result = guarded(bars);
    // The high of 1.2 is cut to 1.107, while the low of the same bar and the next bar's high of
    // 1.13 are left as they were.
    EXPECT_NEAR(result[698].high, 1.107, 1e-9);
    EXPECT_EQ(result[698].low, 1.099);
    EXPECT_EQ(result[699].high, 1.13);
}

TEST_F(BarGuardTest, LeavesARealMarketAloneThroughACrash) {
    Bars bars;
    for (const RecordedBar& row : read_recorded_bars("EURUSD_M1.csv")) {
        CandlePayload& bar = bars.emplace_back(bar_at(row.broker_time));
        std::tie(bar.open, bar.high, bar.low, bar.close) =
            std::tie(row.open, row.high, row.low, row.close);
        // Set beforehand, since an offset filled in by the guard would make the bars differ from
        // the input.
        bar.broker_offset_minutes = BROKER_OFFSET_MINUTES;
    }
    if (bars.empty())
        GTEST_SKIP() << "no recorded bars";
    report(NOW);
    EXPECT_TRUE(guarded(bars) == bars);
}

} // namespace
} // namespace morvane
