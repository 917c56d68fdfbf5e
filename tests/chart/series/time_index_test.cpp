/*
 * Checks how times map to bar positions and back, and how positions become labels. TimeIndex
 * places bars at 0, 1, 2 and so on whatever time lies between them, and goes on by the spacing
 * beyond either end. DisplayTime builds on that mapping, so its ticks may lie far past the two
 * candles it is given.
 */
#include "chart/series/time_index.h"

#include "chart/fixtures/bars.h"
#include "chart/series/display_time.h"
#include "support/testing.h"

namespace morvane::test {
namespace {

const Candles WITH_A_GAP{{1000}, {1060}, {5000}, {5060}};

// Time 1090 is 30 seconds past bar 1, half a spacing, so it lands at 1.5. Time 3000 lies in the
// gap, more than one spacing on, and stops at bar 2. Time 5240 is three spacings past bar 3 and
// gives 6, or 3 when clamped.
TEST(TimeIndex, MapsTimesOntoAnAxisWithoutGaps) {
    const TimeIndex index(WITH_A_GAP, 60);
    const struct {
        double time, x, clamped_x;
    } cases[] = {{880, -2, 0}, {1000, 0, 0},   {1090, 1.5, 1.5},
                 {3000, 2, 2}, {5000.4, 2, 2}, {5240, 6, 3}};
    for (const auto& [time, x, clamped_x] : cases) {
        EXPECT_EQ(index.plot_x_for_time(time), x) << time;
        EXPECT_EQ(index.plot_x_for_time(time, Clamp::Yes), clamped_x) << time;
    }
}

// Halfway between bars the two lookups may differ: 1.5 gives the time of bar 1 but index 2.
// Outside the bars the time is not snapped, so 4.5 gives 5060 + 90, while the index stays on the
// last bar.
TEST(TimeIndex, MapsTheAxisBackToTimes) {
    const TimeIndex index(WITH_A_GAP, 60);
    const struct {
        double x, fractional;
        EpochSeconds nearest, clamped;
        std::size_t bar;
    } cases[] = {
        {-2, 880, 880, 1000, 0},     {0.25, 1015, 1000, 1000, 0}, {1.5, 1090, 1060, 1060, 2},
        {1.75, 1105, 5000, 5000, 2}, {2.5, 5030, 5000, 5000, 2},  {4.5, 5150, 5150, 5060, 3},
    };
    for (const auto& [x, fractional, nearest, clamped, bar] : cases) {
        EXPECT_EQ(index.time_value_for_plot_x(x), fractional) << x;
        EXPECT_EQ(index.time_for_plot_x(x), nearest) << x;
        EXPECT_EQ(index.time_for_plot_x(x, Clamp::Yes), clamped) << x;
        EXPECT_EQ(index.index_for_plot_x(x), bar) << x;
    }
}

TEST(TimeIndex, CopesWithNoBarsAndWildNumbers) {
    const TimeIndex empty({}, 60);
    EXPECT_EQ(empty.plot_x_for_time(1234), 1234);
    EXPECT_EQ(empty.time_for_plot_x(12.6), 13);
    EXPECT_FALSE(empty.index_for_plot_x(0));

    // A spacing of 0 acts as 1 second, which avoids dividing by zero: 5062 is 2 past bar 3, hence
    // 5.
    const TimeIndex index(WITH_A_GAP, 0);
    EXPECT_EQ(index.plot_x_for_time(5062), 5);
    EXPECT_EQ(index.time_for_plot_x(std::nan("")), 1000);
    EXPECT_GT(index.visible_time_span_seconds({-1e300, 1e300}), 0);
}

// The window is 200 bars wide: 50 hours for 900 seconds a bar, which calls for clock times, about
// 33 days for 14400, and 200 days for 86400.
TEST(DisplayTime, LabelsGetCoarserAsTheWindowSpansMoreTime) {
    const struct {
        EpochSeconds spacing;
        const char* zone;
        QStringList labels;
    } cases[] = {
        {900, "UTC", {"04 Mar\n00:00", "12:30", "05 Mar\n01:00"}},
        {900, "UTC-05:00", {"03 Mar\n19:00", "04 Mar\n07:30", "20:00"}},
        {14400, "UTC", {"04 Mar", "12 Mar", "20 Mar"}},
        {86400, "UTC", {"2024-03", "2024-04", "2024-06"}},
    };
    const std::vector<double> ticks{0, 50, 100};
    for (const auto& [spacing, zone, labels] : cases) {
        const Candles candles{{FIRST_BAR_TIME}, {FIRST_BAR_TIME + spacing}};
        EXPECT_EQ(DisplayTime(zone).axis_labels(ticks, {candles, spacing}, {0, 200}), labels)
            << spacing << zone;
    }
}

TEST(DisplayTime, ATickInTheDayOrMonthOfTheOneBeforeIsLeftUnlabelled) {
    const Candles daily{{FIRST_BAR_TIME}, {FIRST_BAR_TIME + 86400}};
    EXPECT_EQ(DisplayTime("UTC").axis_labels(std::vector<double>{0, 20, 40, 60}, {daily, 86400},
                                             {0, 200}),
              QStringList({"2024-03", "", "2024-04", "2024-05"}));
    const Candles hourly{{FIRST_BAR_TIME}, {FIRST_BAR_TIME + 3600}};
    EXPECT_EQ(DisplayTime("UTC").axis_labels(std::vector<double>{0, 10, 20, 30}, {hourly, 3600},
                                             {0, 200}),
              QStringList({"04 Mar", "", "", "05 Mar"}));
}

// The expected text is worked out in local time too, so the test holds in whatever zone the
// machine is set to.
TEST(DisplayTime, AnUnknownZoneShowsLocalTime) {
    const DisplayTime unknown("Nowhere/Land");
    EXPECT_EQ(unknown.zone_id(), "system");
    EXPECT_EQ(unknown.crosshair_text(FIRST_BAR_TIME),
              QDateTime::fromSecsSinceEpoch(FIRST_BAR_TIME).toString("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(DisplayTime("Asia/Tehran").crosshair_text(FIRST_BAR_TIME), "2024-03-04 03:30");
}

} // namespace
} // namespace morvane::test
