/*
 * Checks how one-minute bars from a stream are folded into longer bars, alone or on top of a seed
 * taken from history or from a store. Minutes go in through apply and the result is read with
 * tail. Most cases turn on volume: a repeated minute carries its running total, so only the growth
 * since the last known state may be added.
 */
#include "data/feeds/live/timeframe_builder.h"
#include "proxy_fixture.h"
#include "support/recorded_bars.h"

#include <map>

namespace morvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr EpochSeconds NOON = FakeClock::DEFAULT_START;
constexpr EpochSeconds OFFSET = 2 * SECONDS_PER_HOUR;

// Opens so many minutes after noon on the broker's clock.
CandlePayload bar(int minutes, double open, double high, double low, double close, double volume) {
    const EpochSeconds open_ts = NOON + minutes * SECONDS_PER_MINUTE;
    return {open_ts - OFFSET, open_ts, open, high, low, close, volume, false};
}

std::vector<BarValues> hours_of(const TimeframeBuilder& builder) {
    return values_of(builder.tail("H1"));
}

// Rows carry broker time only, so UTC is derived with the fixed OFFSET.
Bars recorded(const QString& name) {
    Bars bars;
    for (const RecordedBar& row : read_recorded_bars(name)) {
        bars.push_back({row.broker_time - OFFSET, row.broker_time, row.open, row.high, row.low,
                        row.close, row.volume});
    }
    return bars;
}

TEST(TimeframeBuilder, RecordedMinutesFoldIntoTheBrokersOwnHours) {
    const Bars minutes = recorded("EURUSD_M1.csv");
    if (minutes.empty())
        GTEST_SKIP() << "no recorded bars";
    std::map<EpochSeconds, CandlePayload> brokers_hours;
    for (const CandlePayload& hour : recorded("EURUSD_H1.csv"))
        brokers_hours[hour.broker_open_ts] = hour;

    TimeframeBuilder builder;
    std::map<EpochSeconds, CandlePayload> built;
    // Minutes go in one by one and the newest hour is copied each time, so the last copy of an
    // hour is its finished state, even if the tail no longer reaches back to it.
    for (const CandlePayload& minute : minutes) {
        builder.apply({minute});
        if (const Bars tail = builder.tail("H1"); !tail.empty())
            built[tail.back().broker_open_ts] = tail.back();
    }

    // The recording begins inside an hour, which is withheld, and its last has one tick more.
    ASSERT_EQ(built.size(), 1214u);
    built.rbegin()->second.volume -= 1;
    for (const auto& [open_ts, hour] : built)
        ASSERT_EQ(values_of({hour}), values_of({brokers_hours[open_ts]}));
}

TEST(TimeframeBuilder, HistoryIsContinuedWithoutCountingItsLastMinuteTwice) {
    const CandlePayload history = bar(0, 10, 15, 8, 12, 500);
    // The state of minute 20 that the history bar already includes, with 30 of its 500 volume.
    const CandlePayload in_history = bar(20, 11, 12, 11, 12, 30);
    const Bars stream{bar(19, 9, 11, 9, 11, 70), bar(20, 11, 11, 11, 11, 5),
                      bar(20, 11, 16, 11, 14, 45), bar(21, 14, 14, 7, 9, 10)};

    // Wherever in the stream the answer arrives, the outcome is the same.
    for (std::size_t arrival = 0; arrival <= stream.size(); ++arrival) {
        TimeframeBuilder builder;
        for (std::size_t i = 0; i < arrival; ++i)
            builder.apply({stream[i]});
        builder.continue_history("H1", {history}, in_history);
        builder.seed("H1", {history});
        for (std::size_t i = arrival; i < stream.size(); ++i) {
            builder.apply({stream[i]});
            if (i < 2) {
                EXPECT_EQ(hours_of(builder), values_of({history})) << "set back by an old tick";
            }
        }
        // Volume is 500 + (45 - 30) + 10 = 525. Minute 20 lifts the high to 16, and minute 21 sets
        // the low of 7 and the close of 9.
        EXPECT_EQ(hours_of(builder), values_of({bar(0, 10, 16, 7, 9, 525)})) << arrival;
    }
}

TEST(TimeframeBuilder, ASeedWithoutHistoryKeepsItsOpenAndGainsOnlyNewVolume) {
    // A bar without a broker time and wrongly marked as closed; the builder must work out the
    // first and withdraw the second.
    CandlePayload stored = bar(0, 10, 15, 8, 12, 500);
    stored.broker_open_ts = 0;
    stored.confirmed = true;
    TimeframeBuilder builder;
    builder.seed("H1", {stored});
    builder.seed("M5", {bar(20, 11, 12, 11, 12, 4)});

    builder.apply({bar(19, 9, 11, 9, 11, 70), bar(20, 11, 16, 11, 14, 45)});
    builder.apply({bar(20, 11, 16, 11, 13, 50)});
    // How much of minute 20 the seed holds is unknown, so its first total of 45 is only a baseline
    // and the rise to 50 adds 5. The M5 bar opens with minute 20 itself, so there the full 50
    // replaces the seed's 4.
    EXPECT_EQ(hours_of(builder), values_of({bar(0, 10, 16, 8, 13, 505)}));
    EXPECT_FALSE(builder.tail("H1").back().is_confirmed());
    EXPECT_EQ(values_of(builder.tail("M5")), values_of({bar(20, 11, 16, 11, 13, 50)}));
}

TEST(TimeframeBuilder, AOneMinuteSeedIsTheBaseOfTheBarsThatItCoversWhole) {
    TimeframeBuilder builder;
    builder.seed("M1", {bar(4, 1, 2, 1, 2, 1), bar(5, 2, 5, 2, 4, 2), bar(6, 4, 4, 3, 3, 3)});
    EXPECT_EQ(builder.resume_point(), NOON + 6 * SECONDS_PER_MINUTE);

    builder.apply({bar(6, 4, 6, 3, 6, 8)});
    // Minutes 5 and 6 give volume 2 + 8 = 10, the repeated minute 6 replacing its seeded state.
    // Minute 4 belongs to a bar whose start was not seen, so that bar is withheld, as is the hour.
    EXPECT_EQ(values_of(builder.tail("M5")), values_of({bar(5, 2, 6, 2, 6, 10)}));
    EXPECT_THAT(builder.tail("H1"), IsEmpty());
}

TEST(TimeframeBuilder, ABarIsConfirmedWhenItsLastMinuteClosesOrTheNextBarOpens) {
    const auto confirmed = [](const Bars& bars) {
        std::vector<bool> flags;
        for (const CandlePayload& each : bars)
            flags.push_back(each.is_confirmed());
        return flags;
    };
    TimeframeBuilder builder;
    CandlePayload closed = bar(9, 1, 1, 1, 1, 1);
    closed.confirmed = true;
    builder.apply({bar(0, 1, 1, 1, 1, 1), closed});
    // The first M5 bar is closed by the opening of the second, and the second by its own last
    // minute, 9. The M15 bar runs to minute 14 and stays open.
    EXPECT_THAT(confirmed(builder.tail("M5")), ElementsAre(true, true));
    EXPECT_THAT(confirmed(builder.tail("M15")), ElementsAre(false));
}

} // namespace
} // namespace morvane
