/*
 * Checks how the loosely typed style of a shape is turned into pens, brushes, labels and level
 * lists, and which style a new drawing starts with. Small JSON styles with wrong types, missing
 * keys or extreme numbers are paired with the exact result expected of the readers. Default
 * colours depend on kind and theme, so an expected colour belongs to the theme named in the call.
 */
#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/default_style.h"
#include "chart/drawings/style/level_specs.h"
#include "chart/drawings/style/line_styles.h"
#include "chart/drawings/style/pens.h"
#include "chart/drawings/style/style_policy.h"
#include "sample_shapes.h"

namespace morvane::drawings {
namespace {

using enum ShapeKind;

DrawingShape styled(ShapeKind kind, const char* style) {
    return {.id = "a", .kind = kind, .style = style_of(style)};
}

TEST(Kinds, EachHasItsOwnNameAndANewOneIsDrawnInTheColourThatThePanelChanges) {
    for (const ShapeKind kind : DRAWING_KINDS) {
        EXPECT_EQ(kind_from_name(kind_name(kind)), kind);
        // Kinds without a quick colour are passed over. For the others the key must be in the
        // default style, or the panel would change a colour that a new drawing does not have.
        if (const auto key = kind_spec(kind).quick.color_key) {
            EXPECT_TRUE(default_shape_style(kind, ThemeMode::Dark).find(*key))
                << kind_name(kind).toStdString();
        }
    }
}

TEST(DefaultStyle, FollowsTheTheme) {
    EXPECT_EQ(json_text(default_shape_style(Trend, ThemeMode::Dark).json()),
              R"({"strokeColor":"#d4af37","lineWidth":1,"opacity":1.0,"dash":null,"text":"",)"
              R"("textColor":"#d9dde3","fontSize":12,"fontFamily":"","textAlign":"right",)"
              R"("textVAlign":"middle"})");
    EXPECT_EQ(json_text(default_shape_style(RiskReward, ThemeMode::Light).json()),
              R"({"strokeColor":"#667085","lineWidth":1,"dash":null,"rrGuideVisible":true,)"
              R"("entryColor":"#7c6f00","slColor":"#dc2626","tpColor":"#16a34a","rrTextSize":8,)"
              R"("rrTpLevels":[{"value":1.0,"visible":true},{"value":2.0,"visible":true},)"
              R"({"value":3.0,"visible":true}],"tpLevels":3})");
}

TEST(DefaultStyle, TakesTheLastSettingsButNeitherTheirLabelNorTheirNulls) {
    const ShapeStyle last =
        style_of(R"({"strokeColor": "#ff0000", "text": "old", "fontSize": null, "own": 1})");
    // The label and the null font size are left out before the last settings are laid over the
    // defaults, so the default size survives; the extra key own passes through.
    EXPECT_EQ(default_shape_style(Box, ThemeMode::Dark, last),
              default_shape_style(Box, ThemeMode::Dark)
                  .merged(style_of(R"({"strokeColor": "#ff0000", "own": 1})")));
}

TEST(Pens, FallBackByKindAndSurviveBadValues) {
    struct Case {
        DrawingShape shape;
        const char* color;
        int width;
        DashPattern dash;
    };
    // Widths are cut to whole numbers and held between 1 and 256: 2.7 gives 2, -3 gives 1 and 1e12
    // gives 256. In the dash list, 0 and x are dropped, and a 1 is added to the three numbers left
    // because QPen needs an even count of entries.
    const Case cases[] = {
        {styled(Trend, R"({"lineWidth": 0})"), "#d4af37", 1, {}},
        {styled(Pen, R"({"penColor": "red"})"), "#ff0000", 2, {}},
        {styled(Marker, R"({"strokeColor": "no colour", "lineWidth": -3})"), "#38bdf8", 1, {}},
        {styled(Box, R"({"dash": " DOTTED", "lineWidth": 2.7})"), "#d4af37", 2, {1, 3}},
        {styled(Ray, R"({"dash": true})"), "#d4af37", 1, {4, 4}},
        {styled(Ray, R"({"dash": [4, 0, "x", 2, 5]})"), "#d4af37", 1, {4, 2, 5, 1}},
        {styled(Ray, R"({"dash": "wavy", "lineWidth": 1e12})"), "#d4af37", 256, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape.style.json().dump());
        const QPen pen = shape_pen(c.shape, ThemeMode::Dark);
        EXPECT_EQ(pen.color().name(), c.color);
        EXPECT_EQ(pen.width(), c.width);
        EXPECT_EQ(pen.dashPattern(), c.dash);
        EXPECT_TRUE(pen.isCosmetic());
        // The extra pixel comes after the limit, so the widest case gives 257.
        EXPECT_EQ(shape_pen(c.shape, ThemeMode::Dark, true).width(), c.width + 1);
    }
}

TEST(Pens, HiddenBordersAndGuides) {
    // The dash matters here: setting a dash pattern on a QPen changes its style to a custom dash,
    // which would bring a hidden border back.
    const char* hidden = R"({"showBorder": false, "fibGuideVisible": false, "dash": true})";
    EXPECT_EQ(shape_pen(styled(Circle, hidden), ThemeMode::Dark).style(), Qt::NoPen);
    EXPECT_EQ(guide_pen(styled(Fib, hidden), ThemeMode::Dark).color().alpha(), 0);
    EXPECT_EQ(guide_pen(styled(RiskReward, hidden), ThemeMode::Dark).color().alpha(), 255);
}

TEST(LineStyles, PresetsRoundTripAndOtherPatternsShowAsDash) {
    for (const LineStylePreset& preset : line_style_presets()) {
        ShapeStyle style;
        set_dash(style, dash_pattern_for_line_style_id(preset.id));
        EXPECT_EQ(line_style_id_for_dash(style_dash(style)), preset.id);
    }
    EXPECT_EQ(line_style_id_for_dash({2, 4}), "dash");
}

TEST(StyleReaders, OpacityLabelAndAnchor) {
    // A trend at opacity 0 is still drawn at 0.05. For a box the setting goes to the fill instead:
    // 0.2 of 255 is 51, the hexadecimal 33 at the front of the colour.
    EXPECT_EQ(shape_render_opacity(styled(Trend, R"({"opacity": 0})")), 0.05);
    EXPECT_EQ(shape_render_opacity(styled(Box, R"({"opacity": 0.5})")), 1.0);
    EXPECT_EQ(shape_fill_brush(styled(Box, R"({"opacity": 0.2})"), ThemeMode::Light).color(),
              QColor("#332563eb"));
    EXPECT_EQ(style_fill_opacity({}), 0.18);

    EXPECT_EQ(shape_label_text(styled(HLine, R"({"text": " SL ", "profitBadgeText": "-5"})")),
              "SL  -5");
    EXPECT_EQ(shape_label_text(styled(HLine, R"({"text": " ", "profitBadgeText": "-5"})")), "-5");

    EXPECT_EQ(text_anchor_for_style({}), QPointF(0, 1));
    EXPECT_EQ(text_anchor_for_style(style_of(R"({"textAlign": "CENTER", "textVAlign": "bottom"})")),
              QPointF(0.5, 0));
}

TEST(LevelSpecs, ReadLooseEntriesAndFallBackToDefaults) {
    const ShapeStyle loose = style_of(
        R"({"fibLevels": [0.5, {"level": 1.618, "color": "red", "visible": 0}, {"value": "x"}]})");
    // The bare 0.5 is visible and takes the passed colour, a visible of 0 hides its level, and the
    // entry without a readable number is dropped.
    EXPECT_EQ(fib_level_specs(loose, "gold"),
              (QList<FibLevelSpec>{{0.5, true, "gold"}, {1.618, false, "red"}}));
    EXPECT_EQ(fib_level_specs(style_of(R"({"fibLevels": ["x"]})"), "gold").size(), 6);

    // A list with entries outranks the count. An empty one does not, so 5 stays, but a list with
    // no readable entry gives the three defaults and not 5. The count itself is capped at 10, and
    // 0 falls back to 3.
    const std::pair<const char*, int> target_counts[] = {
        {R"({"tpLevels": 15})", 10},
        {R"({"tpLevels": 0})", 3},
        {R"({"tpLevels": 5, "rrTpLevels": []})", 5},
        {R"({"tpLevels": 5, "rrTpLevels": [1.5]})", 1},
        {R"({"tpLevels": 5, "rrTpLevels": ["x"]})", 3},
    };
    for (const auto& [style, count] : target_counts)
        EXPECT_EQ(rr_tp_level_specs(style_of(style)).size(), count) << style;
}

} // namespace
} // namespace morvane::drawings
