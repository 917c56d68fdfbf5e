/*
 * Checks how stored settings, some of them unusable, become the colours, chart type and grid pen
 * of a chart, and how tuning values are kept within limits. Reading never rejects the settings as
 * a whole: a value that cannot be used gives way to the theme's palette or a default, and the
 * others still count.
 */
#include "base/core/json.h"
#include "chart/canvas/chart_appearance.h"
#include "chart/canvas/render_tuning.h"
#include "support/testing.h"

#include <cmath>

namespace morvane {
namespace {

ChartAppearance appearance(ThemeMode theme, const Json& settings) {
    return {theme, PanelAppearance::from_json(settings)};
}

TEST(ChartAppearance, SetColoursWinAndTheRestFollowThePalette) {
    // Only the blue is a usable colour; the empty and the meaningless one fall back to the light
    // palette. An empty "showGrid" counts as not given, so the grid stays on.
    const Json settings{{"upColor", "#0000ff"},
                        {"backgroundColor", ""},
                        {"downColor", "nonsense"},
                        {"showGrid", ""},
                        {"toolsOpen", false}};
    const ChartAppearance light = appearance(ThemeMode::Light, settings);
    EXPECT_EQ(light.up_color(), Qt::blue);
    EXPECT_EQ(light.background_color().name(), "#f7f8fb");
    EXPECT_EQ(light.down_color().name(), "#dc2626");
    EXPECT_TRUE(light.panel.show_grid);
    EXPECT_FALSE(light.panel.tools_open);
    EXPECT_EQ(light.panel.show_price_scale, std::nullopt);
    // This key sets the price scale too, and without it the setting stays undecided, as the line
    // before shows.
    EXPECT_EQ(PanelAppearance::from_json({{"showPriceTimeBar", false}}).show_price_scale, false);
    EXPECT_EQ(PanelAppearance::from_json("garbage"), PanelAppearance{});
}

TEST(ChartAppearance, ChartTypeIsFoundAnywhereInItsTextAndLineComesFirst) {
    EXPECT_EQ(chart_type_value("Hollow Candle"), ChartType::Hollow);
    // Holds both words, so the order in which they are looked for decides. Case and outer spaces
    // do not matter, and text with no known word gives candlesticks.
    EXPECT_EQ(chart_type_value(" hollow LINE"), ChartType::Line);
    EXPECT_EQ(chart_type_value("bars"), ChartType::Candlestick);
}

TEST(ChartAppearance, TheGridPenShowsTheStoredColourWithinItsLimits) {
    // Widths are held between 0.5 and 2: 5 becomes 2 and 0.1 becomes 0.5. The text "1.5" is read
    // as a number, while "thick" gives the default of 1. An opacity of 0.06, about 15 of 255, is
    // raised to 52 in the dark theme and 46 in the light one so that the grid can be seen.
    const struct {
        ThemeMode theme;
        Json color, width;
        QColor expected_color;
        double expected_width;
    } cases[] = {
        {ThemeMode::Dark, nullptr, nullptr, {0x2a, 0x33, 0x3d, 88}, 1.0},
        {ThemeMode::Light, "white", 5, {255, 255, 255, 84}, 2.0},
        {ThemeMode::Dark, "rgba(255,255,255,0.06)", 0.1, {255, 255, 255, 52}, 0.5},
        {ThemeMode::Light, "rgba(0,0,0,0.06)", "thick", {0, 0, 0, 46}, 1.0},
        {ThemeMode::Dark, "#80102030", "1.5", {16, 32, 48, 128}, 1.5},
    };
    for (const auto& [theme, color, width, expected_color, expected_width] : cases) {
        const QPen pen =
            appearance(theme, {{"gridColor", color}, {"gridLineWidth", width}}).grid_pen();
        EXPECT_EQ(pen.color().rgba(), expected_color.rgba()) << color;
        EXPECT_EQ(pen.widthF(), expected_width) << width;
    }
}

TEST(RenderTuning, KeepsWhatIsNotGivenAndLimitsTheRest) {
    const RenderTuning start;
    // NaN is treated as not given, so it cannot get past the limits into the tuning.
    EXPECT_EQ(start.with({.pan_speed_y = NAN}), start);
    EXPECT_EQ(start.with_crosshair_sync_rate(200).pointer_rate, 120);
    EXPECT_EQ(start.with_crosshair_sync_rate(1).pointer_rate, 5);

    // The hard magnet distance may not be smaller than the soft one, so 30 is raised to 40. The
    // two speeds are pulled to the nearest limit, 0 to 0.1 and 9 to 4.
    const RenderTuning tuned = start.with(
        {.pan_speed_x = 0, .wheel_zoom_speed = 9, .magnet_soft_px = 40, .magnet_hard_px = 30});
    EXPECT_EQ(tuned.pan_speed_x, 0.1);
    EXPECT_EQ(tuned.wheel_zoom_speed, 4.0);
    EXPECT_EQ(tuned.magnet_hard_px, 40);
}

} // namespace
} // namespace morvane
