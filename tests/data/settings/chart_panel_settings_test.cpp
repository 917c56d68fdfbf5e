/*
 * Checks how stored appearance settings are read: chart looks, colours for single panels, and
 * trading sessions. The shared pattern is layering, where stored keys are laid over defaults and
 * damaged input falls back instead of failing. Colour text has its own parser and writers, tested
 * apart from the store.
 */
#include "base/platform/data_folder.h"
#include "data/settings/chart_panel_overrides.h"
#include "data/settings/color_text.h"
#include "data/settings/sessions_settings.h"
#include "support/fake_time.h"
#include "support/sandbox.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane {
namespace {

class ChartSettingsTest : public testing::Test {
protected:
    QTemporaryDir home;
    // Points HOME at the temporary directory, so the files written by these tests stay out of the
    // user's own. The directory must be declared first because its path is used here.
    ScopedEnvironment home_variable{"HOME", home.path().toUtf8()};
    FakeClock clock;
    TemporaryStore store{clock};
};

// Builds a record with a single key, so all other values come from normalizing.
ChartPanelSettings normalized(const char* section, const char* key, const Json& value) {
    Json record;
    record[section][key] = value;
    return normalize_settings(record);
}

TEST(ChartPanelSettings, OddValuesAreBroughtWithinTheirLimits) {
    // Widths are held between 1 and 6 and fractions are cut off, so 2.9 gives 2. Text must be a
    // whole number: "3" works, while "2.9" gives 1 just as "wide" does.
    const std::pair<Json, int> widths[] = {{9, 6},   {0, 1},     {"wide", 1}, {2.9, 2},
                                           {"3", 3}, {"2.9", 1}, {1e12, 6}};
    for (const auto& [stored, width] : widths)
        EXPECT_EQ(normalized("dark", "gridLineWidth", stored).dark.grid_line_width, width)
            << stored;

    EXPECT_EQ(normalized("shared", "defaultZoom", 1).shared.default_zoom, 2);
    // A null counts as off, but the text "false" is a non-empty string and counts as on.
    EXPECT_FALSE(normalized("shared", "showGrid", nullptr).shared.show_grid);
    EXPECT_TRUE(normalized("shared", "showGrid", "false").shared.show_grid);
    // With no grid colour stored, one is picked from the background's text: the word white in
    // capitals gives black lines, while #fff gives white ones.
    EXPECT_EQ(normalized("dark", "backgroundColor", "WHITE").dark.grid_color, "rgba(0,0,0,0.06)");
    EXPECT_EQ(normalized("dark", "backgroundColor", "#fff").dark.grid_color,
              "rgba(255,255,255,0.06)");
    EXPECT_EQ(chart_type_label("candle"), "Candlestick");
    EXPECT_EQ(chart_type_label(" Hollow bars"), "Hollow Candle");
    EXPECT_EQ(chart_type_label(" "), "Candlestick");
}

TEST_F(ChartSettingsTest, ABrokenDefaultsFileGivesTheBuiltInLookAndAnEmptyOneTheLightLook) {
    EXPECT_EQ(load_defaults().dark.background_color, "#0b0f14");
    // Text cut off in the middle keeps the built-in look. An empty file, or JSON that is no
    // object, gives a white background instead.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"dark": {"backgr)", "#0b0f14"}, {"", "#ffffff"}, {"[1]", "#ffffff"}};
    for (const auto& [content, background] : cases) {
        ASSERT_TRUE(succeeded(write_file(data_path("default-chart-panel/default.json"), content)));
        EXPECT_EQ(load_defaults().dark.background_color, background) << content;
    }
}

TEST_F(ChartSettingsTest, StoredKeysAreLaidOverTheDefaults) {
    ChartPanelSettings expected;
    // Stored text that does not parse leaves all defaults in place.
    store->state().set_state("chart_panel_settings", "[").value();
    EXPECT_EQ(load_chart_panel_settings(store->state(), {}), expected);

    store->state()
        .set_state("chart_panel_settings", R"({"dark": {"upColor": "blue"}, "light": 3})")
        .value();
    // The colour name is kept as written, and the light section is ignored because it is no
    // object.
    expected.dark.up_color = "blue";
    EXPECT_EQ(load_chart_panel_settings(store->state(), {}), expected);
}

TEST(ColorText, ReadsAndWritesEachForm) {
    // Channels stop at 255 and alpha at 1. An unreadable alpha counts as 1, and rgb may carry one
    // too. In an eight-digit code the first two digits are dropped, so #80112233 gives #112233
    // with alpha 1.
    const std::pair<const char*, ColorAndAlpha> cases[] = {
        {"rgba(300, 0, 0, 2)", {"#FF0000", 1}},
        {"RGB( 10 , 20 , 30 )", {"#0A141E", 1}},
        {"rgb(10, 20, 30, 0.5)", {"#0A141E", 0.5}},
        {"rgba(1,2,3,1.2.3)", {"#010203", 1}},
        {"#abc", {"#AABBCC", 1}},
        {"white", {"#FFFFFF", 1}},
        {"#80112233", {"#112233", 1}},
        {"nonsense", {"#000000", 1}},
    };
    for (const auto& [text, parsed] : cases)
        EXPECT_EQ(parse_css_color_and_alpha(text), parsed) << text;
    EXPECT_EQ(to_rgba("#1A2B3C", 0.35), "rgba(26,43,60,0.35)");
    EXPECT_EQ(to_rgba("#1A2B3C", 7), "rgba(26,43,60,1.0)");

    EXPECT_EQ(norm_hex(" ABC ", "none"), "#aabbcc");
    // The two names have three and six letters, like short and full codes, but not all of them are
    // hex digits.
    for (const char* no_hex : {"red", "orange", "#12345", ""})
        EXPECT_EQ(norm_hex(no_hex, "none"), "none") << no_hex;
}

TEST_F(ChartSettingsTest, ASlotKeepsOnlyTheColoursThatDifferFromTheTheme) {
    // Slot 0 holds a number where an object belongs, so it counts as having no colours of its own.
    store->state().set_kv("chart_panel_overrides", R"({"0": 5, "2": {"upColor": "#ABC"}})").value();
    const PanelColors base = base_panel_colors({}, ThemeMode::Dark);
    ChartPanelOverrides overrides(store->state());
    EXPECT_EQ(overrides.effective_panel_colors(0, base), base);
    EXPECT_EQ(overrides.effective_panel_colors(2, base).up, "#aabbcc");

    // Only the background differs. The up colour matches the theme's apart from letter case, so it
    // is not stored.
    overrides.set_panel_colors(0, {"#ff0000", "#26A69A", base.down}, base, {});
    // Giving a slot the theme's own colours removes its entry, which is why slot 2 is gone from
    // the text below.
    overrides.set_panel_colors(2, base, base, {});
    EXPECT_EQ(store->state().get_kv("chart_panel_overrides"),
              R"({"0":{"backgroundColor":"#ff0000"}})");
}

TEST_F(ChartSettingsTest, TheSessionsFileIsLaidOverTheDefaults) {
    for (const char* damaged : {"[1]", R"({"auto": fal)", R"({"times": 3, "colors": []})"}) {
        ASSERT_TRUE(succeeded(write_file(sessions_settings_file(), damaged)));
        EXPECT_EQ(load_sessions_settings(), SessionsSettings{}) << damaged;
    }

    ASSERT_TRUE(succeeded(write_file(sessions_settings_file(), R"({
        "auto": false, "base_tz": null, "utc_diff": 3, "times": {"AsiaStart": "02:00"},
        "colors": {"asia": {"color": "#112233"}, "sydney": {"opacity": 0.2}}})")));
    // The null and the unknown key change nothing. A session may set just a colour or just an
    // opacity, and the other half stays unset.
    SessionsSettings expected{.automatic = false, .times = {{"AsiaStart", "02:00"}}};
    expected.colors["asia"] = {"#112233", std::nullopt};
    expected.colors["sydney"] = {"", 0.2};
    EXPECT_EQ(load_sessions_settings(), expected);

    ASSERT_TRUE(succeeded(save_sessions_settings(expected)));
    EXPECT_EQ(load_sessions_settings(), expected);
    // A save writes only what the settings hold, so the unknown key is lost.
    EXPECT_FALSE(read_file(sessions_settings_file())->contains("utc_diff"));
}

} // namespace
} // namespace morvane
