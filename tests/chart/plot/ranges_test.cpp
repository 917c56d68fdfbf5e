/*
 * Checks the plot's arithmetic without a widget: mapping, range limits, tick steps, label
 * placement and the pacing of pointer moves. Most tests feed plain values to a function and
 * compare the result, including input that is empty, reversed or not finite. The throttle test
 * runs on a fake clock and scheduler, so time passes only when the test advances it.
 */
#include "chart/plot/geometry.h"
#include "chart/plot/pointer_throttle.h"
#include "chart/plot/range_limits.h"
#include "chart/plot/ticks.h"
#include "support/fake_time.h"
#include "support/testing.h"

#include <cmath>

namespace morvane::plot {
namespace {

using testing::ElementsAre;

TEST(Mapping, GoesBothWaysAtTinyPricesAndSurvivesAnEmptyArea) {
    const Mapping mapping{{-10, 90}, {0.00001, 0.00002}, {0, 0, 1000, 500}};
    EXPECT_EQ(mapping.to_scene({-10, 0.00002}), QPointF(0, 0));
    EXPECT_EQ(mapping.to_scene({40, 0.00001}), QPointF(500, 500));
    // 125 of 500 pixels is a quarter of the way down from the top price: 0.00002 - 0.25 * 0.00001.
    EXPECT_NEAR(mapping.plot_y(125), 0.0000175, 1e-15);
    // An area without size cannot be divided by, so each point maps to the corner of low x and
    // high y.
    EXPECT_EQ((Mapping{{2, 3}, {4, 5}, {}}.to_plot({7, 7})), QPointF(2, 5));
}

TEST(LimitedRange, CorrectsTheSpanThenSlidesInside) {
    const RangeLimits limits{-120, 2000, 24, 1500};
    // The span is corrected around its centre: 100..104 widens to 24 around 102, giving 90..114.
    // Sliding comes second: -2000..2000 shrinks to -750..750 and then moves up to -120..1380.
    const std::pair<Range, Range> cases[] = {
        {{0, 200}, {0, 200}},          {{200, 0}, {0, 200}},       {{100, 104}, {90, 114}},
        {{0, 2000}, {250, 1750}},      {{-500, -300}, {-120, 80}}, {{1950, 2050}, {1900, 2000}},
        {{-2000, 2000}, {-120, 1380}},
    };
    for (const auto& [wanted, expected] : cases)
        EXPECT_EQ(limited_range(wanted, limits), expected) << wanted.low << ".." << wanted.high;

    // An end that is not finite gives no range, even without limits, while an empty range is
    // widened so that later divisions by the span work.
    EXPECT_FALSE(limited_range({0, NAN}, limits));
    EXPECT_FALSE(limited_range({0, INFINITY}, {}));
    EXPECT_GT(limited_range({100'000, 100'000}, {})->span(), 0.0);
}

TEST(Ticks, KeepTheirGapAndStayOnTheUnitAndInPhaseWithTheGrid) {
    for (const double unit : {0.00001, 0.25, 1.0}) {
        for (double span = unit / 2; span < unit * 1e6; span *= 1.37) {
            const double step = tick_step({{7, 7 + span}, 800, 40, unit, 10});
            // The step in pixels must reach the gap of 40; the hundredth allows for rounding.
            EXPECT_GE(step / span * 800, 39.99) << span;
            // The step is a whole number of units even when the range is narrower than one unit.
            EXPECT_NEAR(step / unit, std::round(step / unit), 1e-4) << span;
        }
    }
    EXPECT_EQ(tick_step({{0, 220}, 1500, 80, 1.0, 6}), 25.0);
}

TEST(Ticks, MultiplesAreBoundedWhateverTheInput) {
    EXPECT_THAT(multiples_within({-12.3, 187.7}, 50), ElementsAre(0, 50, 100, 150));
    // The count is capped, so a huge range cannot exhaust memory. A zero step or a NaN end gives
    // nothing.
    EXPECT_EQ(multiples_within({0, 1e300}, 1).size(), 10'000U);
    EXPECT_TRUE(multiples_within({0, 10}, 0).empty());
    EXPECT_TRUE(multiples_within({NAN, 10}, 1).empty());
}

TEST(SpreadApart, KeepsLabelsOnTheirPlaceUnlessTheyOverlapAndThenStacksThemAroundIt) {
    struct Case {
        std::vector<double> centres;
        std::vector<double> placed;
    };
    const Case cases[] = {
        {{}, {}},
        {{100, 124, 300}, {100, 124, 300}}, // touching is not overlapping
        {{100, 110}, {93, 117}},            // around the middle of the two
        {{110, 100, 105}, {129, 81, 105}},  // any order in, the same order out
        {{100, 100}, {88, 112}},
        {{100, 110, 135}, {91, 115, 139}}, // the pair pushes the third into its run
    };
    for (const Case& c : cases)
        EXPECT_EQ(spread_apart(c.centres, 24), c.placed) << testing::PrintToString(c.centres);
}

TEST(PointerThrottle, ForwardsTheFirstAtOnceAndThenOnlyTheNewest) {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    std::vector<double> seen;
    PointerThrottle throttle(scheduler, [&](QPointF pos) { seen.push_back(pos.x()); });
    // A rate of 20 is one call every 50 ms. 1 passes at once, 2 is replaced by 3, and 3 follows at
    // 50 ms but not at 49.
    throttle.set_rate(20);

    for (const double x : {1, 2, 3})
        throttle.push({x, 0});
    scheduler.advance(49ms);
    EXPECT_THAT(seen, ElementsAre(1));
    scheduler.advance(1ms);
    EXPECT_THAT(seen, ElementsAre(1, 3));

    throttle.push({4, 0});
    // The dropped 4 must not appear later, and after a quiet second 5 passes at once again.
    throttle.drop_pending();
    scheduler.advance(1s);
    throttle.push({5, 0});
    EXPECT_THAT(seen, ElementsAre(1, 3, 5));
}

} // namespace
} // namespace morvane::plot
