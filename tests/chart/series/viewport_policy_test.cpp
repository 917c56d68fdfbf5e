/*
 * Checks the arithmetic that decides what a chart window shows: its limits, framing, zooming,
 * price fitting, following the live bar, asking for older bars and the width of the price axis.
 * Each policy is called with plain numbers and returns a new range or plan, or none where there is
 * nothing to do.
 */
#include "chart/series/viewport_policy.h"

#include "chart/fixtures/bars.h"
#include "chart/fixtures/ranges.h"
#include "chart/series/lazy_history_policy.h"
#include "chart/series/live_camera_policy.h"
#include "chart/series/right_axis_policy.h"
#include "chart/series/y_autofit_policy.h"

#include "support/testing.h"

namespace morvane::test {
namespace {

TEST(ViewportContract, SetsTheWidestWindowAndTheReach) {
    EXPECT_EQ(ViewportContract::checked(0, -5).max_visible_bars(), 1500);
    EXPECT_EQ(ViewportContract::checked(5000, 0).max_visible_bars(), 10000);

    const XLimits empty = x_zoom_limits_plan(0, {});
    EXPECT_EQ(empty.reach, (Range{-120, 1500}));
    EXPECT_EQ(empty.span, (Range{24, 1500}));
    EXPECT_EQ(x_zoom_limits_plan(101, ViewportContract::checked(1000, 20)).reach,
              (Range{-120, 5120}));
}

TEST(Framing, ShowsTheNewestBars) {
    const Candles many(500);
    // The newest bar is number 499, so half a bar and the margin of 20 put the right edge at
    // 519.5. The left edge at 299.5 leaves exactly bars 300 to 499 in view.
    EXPECT_EQ(reset_view_edge_window_plan(many, 200, 20)->x, (Range{299.5, 519.5}));
    EXPECT_EQ(reset_view_edge_window_plan(Candles(1), 200, 20)->x, (Range{-0.5, 20.5}));
    EXPECT_EQ(reset_view_last_zoom_plan(many, 8)->x, (Range{306, 514}));
    EXPECT_EQ(reset_view_last_zoom_plan(many, 8)->candles.size(), 192u);
    EXPECT_FALSE(reset_view_last_zoom_plan({}, 8));
}

// The middle stays put: {6, 94} and {-18, 118} are both centred on 50. Windows already 24 or 1500
// bars wide come back unchanged. The two drags run opposite ways: a positive one narrows the time
// window, from 1000 bars to 120, but widens the price range, from 10 to 32.
TEST(Zooming, KeepsTheCentreAndStopsAtTheLimits) {
    EXPECT_TRUE(same_range(zoom_step_range({0, 100}, Zoom::In, 1.0, {}), {6, 94}));
    EXPECT_TRUE(same_range(zoom_step_range({0, 100}, Zoom::Out, 4.0, {}), {-18, 118}));
    EXPECT_TRUE(same_range(zoom_step_range({10, 34}, Zoom::In, 1.0, {}), {10, 34}));
    EXPECT_TRUE(same_range(zoom_step_range({0, 1500}, Zoom::Out, 1.0, {}), {0, 1500}));

    EXPECT_TRUE(same_range(time_axis_drag_range({0, 1000}, 400, 800, {}), {440, 560}));
    EXPECT_TRUE(same_range(time_axis_drag_range({0, 100}, -8000, 800, {}), {-350, 450}));
    EXPECT_TRUE(same_range(price_scale_drag_range({10, 20}, 600, 600, 0.01), {-1, 31}));
    EXPECT_TRUE(same_range(price_scale_drag_range({10, 20}, -300, 600, 0.01), {14.4, 15.6}));
}

TEST(ZoomBox, NeedsABarOfWidthAndIsGivenSomeHeight) {
    EXPECT_FALSE(zoom_box_range_plan({10, 1}, {10.9, 2}, 0.01));
    // The corners may come in either order. The box is only 0.001 high, so 0.01 is added on both
    // sides.
    const auto flat = zoom_box_range_plan({40, 1.001}, {10, 1.0}, 0.01);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->x, (Range{10, 40}));
    EXPECT_TRUE(same_range(flat->y, {0.99, 1.011}));
}

TEST(Autofit, LeavesAMarginEvenAroundFlatPrices) {
    EXPECT_TRUE(same_range(fitted_price_range(Candles{{1, 10, 18, 10, 18}}, 0.01), {9, 19}));
    EXPECT_TRUE(
        same_range(fitted_price_range(Candles{{1, 1.2, 1.2, 1.2, 1.2}}, 0.00001), {1.19, 1.21}));
    EXPECT_TRUE(same_range(fitted_price_range(Candles{{1, -1e5, -1e5, -1e5, -1e5}}, 0.01),
                           {-100200, -99800}));
}

// At 800 wide, 200 bars take 4 each, so a pan of 5 bars moves the picture by 20 and is ignored,
// while 7 bars move it by 28. Zooming from 200 bars to 190 is ignored too, but to 180 is not.
TEST(Autofit, IgnoresSmallPansAndZooms) {
    EXPECT_FALSE(moved_enough_to_refit({0, 200}, {5, 205}, 800));
    EXPECT_TRUE(moved_enough_to_refit({0, 200}, {7, 207}, 800));
    EXPECT_FALSE(moved_enough_to_refit({0, 200}, {5, 195}, 800));
    EXPECT_TRUE(moved_enough_to_refit({0, 200}, {10, 190}, 800));
}

TEST(LiveCamera, KeepsAGapRightOfTheLastBar) {
    const CandleSeries series = series_of(quiet_bars(0, 2001));
    const struct {
        double span, gap, width;
        int margin;
        double expected_gap;
    } cases[] = {
        {200, 30, 800, 20, 30}, {200, 10, 800, 20, 24}, {1500, 0, 800, 20, 60},
        {60, 0, 300, 20, 8.4},  {60, 0, 400, 20, 10.8}, {100, 0, 800, 0, 20},
        {200, -100, 0, 20, 24},
    };
    // The last bar is number 2000, so the gap is how far the right edge lies beyond it. Too small
    // a gap is widened by shifting the window without changing its span, and one already wide
    // enough, such as 30, is left alone and gives no range.
    for (const auto& [span, gap, width, margin, expected_gap] : cases) {
        const ViewRange view{{2000 + gap - span, 2000 + gap}, {1.0, 1.2}};
        const auto plan = live_follow_camera_plan({series.shown(), view, margin, 0.00001, width});
        EXPECT_TRUE(plan.attached);
        EXPECT_EQ(plan.range.has_value(), gap != expected_gap);
        EXPECT_TRUE(same_range(plan.range.value_or(view).x, view.x.shifted(expected_gap - gap)));
    }
    EXPECT_FALSE(live_follow_camera_plan({series.shown(), {{1679, 1879}, {1.0, 1.2}}}).attached);
}

// The candles run from 100 to 110, so both results are centred on 105. The range of 100 keeps its
// size, and the tight one grows from 12 to 12.8.
TEST(LiveCamera, RecentresPricesNearAnEdgeAndNeverNarrowsThem) {
    const Candles candles{{1, 100, 104, 100, 104}, {2, 104, 110, 104, 110}};
    const Range x{-50, 50};
    EXPECT_TRUE(
        same_range(live_follow_camera_plan({candles, {x, {99, 111}}}).range->y, {98.6, 111.4}));
    EXPECT_TRUE(same_range(live_follow_camera_plan({candles, {x, {11, 111}}}).range->y, {55, 155}));
}

// A window ending at 200 still counts as near a last bar at 280, and a larger margin stretches
// that to 350. Panned past the bars, the window may start one bar after the last, but not two.
TEST(LiveCamera, StaysAttachedNearTheLastBar) {
    EXPECT_TRUE(is_near_live_tail({0, 200}, 280, 20));
    EXPECT_FALSE(is_near_live_tail({0, 200}, 281, 20));
    EXPECT_TRUE(is_near_live_tail({0, 200}, 350, 150));
    EXPECT_TRUE(is_near_live_tail({100, 300}, 99, 20));
    EXPECT_FALSE(is_near_live_tail({100, 300}, 98, 20));
}

TEST(OlderBars, AreAskedForNearTheFirstBarInPagesThatFillTheWindow) {
    const CandleSeries series = series_of(quiet_bars(0, 10));
    // A plan that is absent is read as a default request, so 0 stands for nothing to ask for. Bar
    // 80 is the last left edge that triggers a request, and a page stops growing at 1500 bars.
    const auto count = [&](Range x, LazyState state = {}) {
        return lazy_history_request_plan(series.stored(), x, {}, state)
            .value_or(OlderBarsRequest{})
            .count;
    };
    EXPECT_EQ(count({80, 280}), 300);
    EXPECT_EQ(count({80.01, 280}), 0);
    EXPECT_EQ(count({0, 1000}), 1370);
    EXPECT_EQ(count({0, 1400}), 1500);
    EXPECT_EQ(count({0, 200}, {.in_flight = true}), 0);
    EXPECT_FALSE(lazy_history_request_plan(series.stored().first(1), {0, 200}, {}, {}));
}

// The second number is the space that centres the text, in whole units: (52 - 20) / 2 is 16, and
// (90 - 50) / 2 is 20 where the badge sets the width.
TEST(PriceAxis, FitsItsTextsAndTheBadge) {
    EXPECT_EQ(right_axis_width_plan(20, 0), (RightAxisLayout{52, 16}));
    EXPECT_EQ(right_axis_width_plan(50.2, 52), (RightAxisLayout{65, 7}));
    EXPECT_EQ(right_axis_width_plan(50, 90), (RightAxisLayout{90, 20}));
}

} // namespace
} // namespace morvane::test
