/*
 * Checks the plain calculations behind the overlays with literal numbers and no window: which
 * values get grid lines, what the countdown reads, and where badges lie on the axes.
 */
#include "chart/overlays/grid_policy.h"
#include "chart/overlays/last_price_policy.h"
#include "chart/overlays/overlay_geometry_policy.h"
#include "support/testing.h"

namespace morvane {
namespace {

using testing::ElementsAre;

TEST(Grid, LinesFallOnRoundValuesNoCloserThanTheUnit) {
    EXPECT_THAT(vertical_grid_values({0, 100}), ElementsAre(0, 20, 40, 60, 80, 100));
    // A span of 200 gives steps of 50, and the first line is the first multiple inside the range:
    // 0, since -50 lies below -12.3.
    EXPECT_THAT(vertical_grid_values({-12.3, 187.7}), ElementsAre(0, 50, 100, 150));
    EXPECT_THAT(vertical_grid_values({0, 3}), ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(horizontal_grid_values({2300, 2400}, 0.01).size(), 11U);
    EXPECT_THAT(horizontal_grid_values({9.9, 10.6}, 0.25), ElementsAre(10, 10.25, 10.5));
    EXPECT_TRUE(horizontal_grid_values({2351.2, 2351.2}, 0.01).empty());
}

TEST(Countdown, RunsWhileTheFeedIsFreshAndRollsOverOnlyBriefly) {
    constexpr EpochSeconds open = 1'700'000'000;
    // Times are seconds after the bar's open. With 58 and 62 the bar is over but its update only 4
    // seconds old, so the next one is counted: 120 - 62 = 58. At 66 the update is 8 seconds old
    // and the text is blank.
    const struct {
        EpochSeconds timeframe;
        std::optional<EpochSeconds> updated;
        EpochSeconds now;
        const char* expected;
    } cases[] = {
        {60, {}, 0, "01:00"},
        {60, 30, 35, "00:25"},
        {60, 30, 36, ""},
        {60, 58, 62, "00:58"},
        {60, 58, 66, ""},
        {60, 53, 60, ""},
        {60, {}, 4000, ""},
        {14'400, {}, 2875, "03:12:05"},
        {14'400, {}, 10'860, "59:00"},
        {604'800, {}, 1, "167:59:59"},
    };
    for (const auto& [timeframe, updated, now, expected] : cases) {
        const auto last_update = updated ? std::optional(open + *updated) : std::nullopt;
        EXPECT_EQ(last_price_countdown_text_plan({open + now, open, timeframe, last_update}),
                  expected)
            << timeframe << " at " << now;
    }
}

const PlotRects RECTS{{0, 0, 700, 500}, {700, 0, 60, 500}, {0, 500, 700, 40}};
// Copies from RECTS, so it must stay below it: globals in one source file are initialised in
// order.
const PlotRects WITHOUT_PRICE_AXIS{RECTS.plot, {}, RECTS.bottom_axis};

TEST(BadgeGeometry, APriceBadgeIsCentredPinnedOrHidden) {
    EXPECT_EQ(price_badge_rect(RECTS, 100, false, OutsidePlot::Pin), QRectF(700, 91, 60, 18));
    EXPECT_EQ(price_badge_rect(RECTS, -900, true, OutsidePlot::Pin), QRectF(700, 0, 60, 34));
    // Up to half a pixel past the plot still counts as inside, and the badge is pushed back to 500
    // - 18 = 482.
    EXPECT_EQ(price_badge_rect(RECTS, 500.5, false, OutsidePlot::Hide), QRectF(700, 482, 60, 18));
    EXPECT_TRUE(price_badge_rect(RECTS, 500.6, false, OutsidePlot::Hide).isEmpty());
    EXPECT_TRUE(price_badge_rect(WITHOUT_PRICE_AXIS, 100, false, OutsidePlot::Pin).isEmpty());
}

TEST(BadgeGeometry, ATimeBadgeStaysOnItsAxis) {
    EXPECT_EQ(time_badge_rect(RECTS, 100, {6, 12}, OutsidePlot::Hide), QRectF(73, 500, 54, 20));
    // The text's 60 grows by 12 to 72. Centred on 699 the badge would start at 663, so it is moved
    // left to 700 - 72 = 628.
    EXPECT_EQ(time_badge_rect(RECTS, 699, {60, 16}, OutsidePlot::Hide), QRectF(628, 500, 72, 22));
    EXPECT_EQ(time_badge_rect(RECTS, 300, {900, 16}, OutsidePlot::Hide).left(), 0);
    EXPECT_TRUE(time_badge_rect(RECTS, 701, {60, 16}, OutsidePlot::Hide).isEmpty());
}

TEST(BadgeGeometry, CrosshairBadgesShowTogetherOrNotAtAll) {
    const auto layout = crosshair_badge_layout_plan(RECTS, {3, 2}, {30, 10}, {30, 10});
    // Centred in the axis height: 500 + (40 - 18) / 2 = 511.
    EXPECT_EQ(layout.time, QRectF(0, 511, 44, 18));
    EXPECT_EQ(layout.price, QRectF(700, 0, 60, 18));
    EXPECT_TRUE(
        crosshair_badge_layout_plan(WITHOUT_PRICE_AXIS, {3, 2}, {30, 10}, {30, 10}).time.isEmpty());
}

} // namespace
} // namespace morvane
