/*
 * Checks the replay arithmetic that needs no widget: the cleaning of bar times, the clock built
 * from participants, the bar in progress built from finer bars, and the camera that follows the
 * cursor. Cleaned times make up the clock's timeline, and the clock's time is the kind of cursor
 * that cuts a partial candle short. The two small builders supply the input, and each expected
 * value is written out by hand. The exception is the indexed intrabar series, which is held
 * against the plain function over the same rows.
 */
#include "chart/replay/replay_camera_policy.h"
#include "chart/replay/replay_clock.h"

#include "support/testing.h"

namespace morvane::test {
namespace {

// The symbol is the same for each participant, so tests differ only in panel, timeframe and times.
// Without times the participant has no bars of its own, which the label and base tests don't need.
ReplayParticipant participant(int panel, const QString& timeframe, int seconds,
                              std::vector<EpochSeconds> times = {}) {
    ReplayParticipant p;
    p.panel_idx = panel;
    p.symbol = "EURUSD";
    p.full_symbol = ":EURUSD";
    p.timeframe = timeframe;
    p.timeframe_seconds = seconds;
    p.local_timestamps = std::move(times);
    return p;
}

CandlePayload bar(EpochSeconds time, double open, double high, double low, double close,
                  double volume = 0) {
    CandlePayload b;
    b.time = time;
    b.open = open;
    b.high = high;
    b.low = low;
    b.close = close;
    b.volume = volume;
    return b;
}

// The symbol comes first, then the full symbol, then UNKNOWN; an empty timeframe reads as M1.
TEST(ReplayParticipantLabel, FallsBackOnTheFullSymbolAndM1) {
    ReplayParticipant p = participant(0, "", 60);
    p.symbol.clear();
    EXPECT_EQ(p.label(), ":EURUSD M1");
    p.full_symbol.clear();
    EXPECT_EQ(p.label(), "UNKNOWN M1");
    EXPECT_EQ(participant(0, "H1", 3600).label(), "EURUSD H1");
}

// Times already in order are kept as they are; any others are cleaned.
TEST(ReplayTimes, AreCleanedOnlyWhereTheyNeedIt) {
    // Clean means strictly ascending and above zero: {180, 60, 120, 60} loses its second 60 and is
    // sorted, while 0 and -60 are dropped.
    const std::vector<std::pair<std::vector<EpochSeconds>, std::vector<EpochSeconds>>> cases{
        {{}, {}},
        {{60, 120, 180}, {60, 120, 180}},
        {{60, 120, 120, 180}, {60, 120, 180}},
        {{0, 60, 120}, {60, 120}},
        {{-60, 60}, {60}},
        {{180, 60, 120, 60}, {60, 120, 180}},
        {{60, 0, 120}, {60, 120}},
    };
    for (const auto& [given, clean] : cases)
        EXPECT_EQ(clean_times(given), clean) << testing::PrintToString(given);
}

TEST(ReplayClock, BaseIsTheShortestTimeframeOnTheLowestPanel) {
    // Both M1 panels tie on 60 seconds. Panel 2 is listed before panel 1, so a choice by list
    // order would fail here.
    const std::vector ps{participant(0, "M5", 300), participant(2, "M1", 60),
                         participant(1, "M1", 60)};
    EXPECT_EQ(base_participant(ps)->panel_idx, 1);
    EXPECT_EQ(lowest_timeframe(ps).code, "M1");
    // With no participants the timeframe still has a usable length, one minute.
    EXPECT_EQ(lowest_timeframe({}).seconds, 60);
}

TEST(ReplayClock, StartsOnTheFirstBaseBarAtOrAfterTheStart) {
    struct Case {
        EpochSeconds start, horizon;
        std::vector<EpochSeconds> timeline;
        EpochSeconds current;
    };
    // Out of order, with a zero and a repeated 120, so the clock has to clean them to {60, 120,
    // 180, 300} first.
    const std::vector<EpochSeconds> times{300, 60, 120, 0, 180, 120};
    // A horizon of 0 sets no upper bound. In the third case nothing lies between 400 and 200, so
    // the whole timeline returns and the clock stands on 300, the last time not after 400.
    const std::vector<Case> cases{
        {90, 0, {120, 180, 300}, 120},        // between two bars
        {60, 180, {60, 120, 180}, 60},        // the horizon bounds it
        {400, 200, {60, 120, 180, 300}, 300}, // nothing qualifies: all, the last at or before
        {0, 0, {60, 120, 180, 300}, 60},
    };
    for (const Case& c : cases) {
        const ReplayClock clock =
            ReplayClock::from_participants({participant(0, "M1", 60, times)}, c.start, c.horizon);
        EXPECT_EQ(clock.timeline(), c.timeline) << c.start;
        EXPECT_EQ(clock.current_time(), c.current) << c.start;
    }
    // Without any bar times the start itself becomes the only entry, so the clock isn't left
    // empty.
    EXPECT_EQ(ReplayClock::from_participants({participant(0, "M1", 60)}, 500, 0).timeline(),
              std::vector<EpochSeconds>{500});
}

TEST(ReplayClock, StepsNeitherWrapNorMoveAnEmptyClock) {
    ReplayClock empty;
    EXPECT_EQ(empty.current_time(), 0);
    EXPECT_FALSE(empty.step_forward());
    EXPECT_FALSE(empty.step_back());

    // The second argument is the index to stand on. A refused step at either end must leave the
    // time unchanged, as the repeated check of 120 shows.
    ReplayClock clock({60, 120}, 0);
    EXPECT_FALSE(clock.step_back());
    EXPECT_TRUE(clock.step_forward());
    EXPECT_EQ(clock.current_time(), 120);
    EXPECT_FALSE(clock.step_forward());
    EXPECT_EQ(clock.current_time(), 120);
    EXPECT_TRUE(clock.step_back());
}

constexpr EpochSeconds T = 1'700'002'800; // on the hour

TEST(PartialCandle, IsTheHourSoFarFromItsMinutes) {
    // The minutes are out of order on purpose. With the cursor at T + 60 the T + 120 row must not
    // count: the high is 1.1020 rather than 1.1030, the close 1.1015, and the volume 10 + 5 = 15.
    const Bars minutes{bar(T + 120, 1.1015, 1.1030, 1.1010, 1.1020, 7),
                       bar(T, 1.1000, 1.1010, 1.0995, 1.1005, 10),
                       bar(T + 60, 1.1005, 1.1020, 1.1000, 1.1015, 5)};
    const CandlePayload hour = bar(T, 1.0990, 1.1040, 1.0980, 1.1030, 99);

    const auto partial = build_partial_candle(hour, minutes, T + 60, 3600);
    ASSERT_TRUE(partial);
    EXPECT_EQ(*partial, ([&] {
        CandlePayload want = bar(T, 1.1000, 1.1020, 1.0995, 1.1015, 15);
        want.confirmed = false;
        want.source = "chart-replay-intrabar";
        return want;
    })());

    // The minute at the bar's open is missing: the bar's own open stands.
    const auto late = build_partial_candle(hour, BarSpan(minutes).subspan(2), T + 60, 3600);
    // Only the T + 60 minute is left. Its low is 1.1000, so the candle's low must stretch down to
    // the hour's open of 1.0990 to keep the open inside the range.
    ASSERT_TRUE(late);
    EXPECT_DOUBLE_EQ(late->open, 1.0990);
    EXPECT_LE(late->low, 1.0990);

    // There is no candle for a cursor before the hour opens, nor for one without any minutes.
    EXPECT_FALSE(build_partial_candle(hour, minutes, T - 1, 3600));
    EXPECT_FALSE(build_partial_candle(hour, BarSpan(minutes).first(1), T - 60, 3600));
    EXPECT_FALSE(build_partial_candle(hour, {}, T + 60, 3600));

    // A cursor past the bar's end: the bar is closed.
    const auto closed = build_partial_candle(hour, minutes, T + 3599, 3600);
    // T + 3599 is the last second the hour covers, and it is enough to mark the bar confirmed.
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->confirmed, true);
}

TEST(PartialCandle, SeriesFindsTheSameRowsByBinarySearch) {
    // Five hours of minutes, from two before T to three from T on, so the search has to leave out
    // rows on both sides of the hour. The cursors cover its first minute, its middle, its last
    // minute and a time well after it.
    Bars minutes;
    for (int i = -120; i < 180; ++i)
        minutes.push_back(bar(T + 60 * i, 1.0 + i * 1e-4, 1.0 + i * 1e-4 + 5e-4,
                              1.0 + i * 1e-4 - 5e-4, 1.0 + i * 1e-4 + 1e-4, 1));
    const IntrabarSeries series = IntrabarSeries::from_rows(minutes);
    const CandlePayload hour = bar(T, 1.0, 2.0, 0.5, 1.5);
    for (EpochSeconds cursor : {T, T + 600, T + 3540, T + 7200}) {
        EXPECT_EQ(series.partial_candle(hour, cursor, 3600),
                  build_partial_candle(hour, minutes, cursor, 3600))
            << cursor;
    }
    EXPECT_FALSE(IntrabarSeries::from_rows({}).partial_candle(hour, T, 3600));
}

TEST(ReplayCamera, ShiftsOnlyNearAnEdgeAndNeverNarrowsThePrices) {
    ReplayCameraInput in;
    in.replay_active = true;
    in.view_range = {{0, 300}, {1.0, 2.0}};
    in.current_low = 1.4;
    in.current_high = 1.6;

    // The cursor is mid-window and the bar's prices are well inside 1.0 to 2.0, so neither axis
    // moves.
    in.cursor_x = 150;
    EXPECT_EQ(replay_follow_camera_plan(in).reason, "inside_safe_zone");

    // The window keeps its width of 300: the right edge goes to 295 + 36 = 331, so the left one is
    // at 331 - 300 = 31. The prices stay put.
    in.cursor_x = 295; // 300 bars: a right gap of 36
    auto plan = replay_follow_camera_plan(in);
    ASSERT_TRUE(plan.x_range);
    EXPECT_DOUBLE_EQ(plan.x_range->low, 31);
    EXPECT_FALSE(plan.y_range);

    // The left edge goes to 5 - 18 = -13; it may lie before the first bar.
    in.cursor_x = 5; // left gap 18
    plan = replay_follow_camera_plan(in);
    ASSERT_TRUE(plan.x_range);
    EXPECT_DOUBLE_EQ(plan.x_range->low, -13);

    // A flat bar at the top with no other bar in view: 9 price steps, or the old span.
    in.cursor_x = 150;
    // The old span of 0.05 is less than the 0.09 minimum, so the range widens. Further down the
    // old span of 1.0 is the larger and is kept.
    in.view_range.y = {1.0, 1.05};
    in.current_low = in.current_high = 1.049;
    plan = replay_follow_camera_plan(in);
    ASSERT_TRUE(plan.y_range);
    EXPECT_NEAR(plan.y_range->span(), 0.09, 1e-12);
    in.view_range.y = {1.0, 2.0};
    in.current_low = in.current_high = 1.95;
    EXPECT_NEAR(replay_follow_camera_plan(in).y_range->span(), 1.0, 1e-12);

    in.follow_suppressed = true;
    EXPECT_EQ(replay_follow_camera_plan(in).reason, "suppressed");
    // Suppression is still on here, so an inactive replay takes precedence over it as the reason.
    in.replay_active = false;
    EXPECT_EQ(replay_follow_camera_plan(in).reason, "inactive");
}

} // namespace
} // namespace morvane::test
