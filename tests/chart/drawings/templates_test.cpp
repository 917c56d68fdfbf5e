/*
 * Checks that templates and last settings are kept per tool and theme in a database file, and that
 * the rules for naming, applying and forgetting templates hold. The storage tests write through
 * ToolThemeBridge and read back through it, each on a new file in a temporary folder, with raw SQL
 * used to cause damage. The policy tests work on plain values and need no store.
 */
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/default_style.h"
#include "chart/drawings/templates/template_policy.h"
#include "chart/drawings/templates/tool_theme_bridge.h"
#include "data/storage/database.h"
#include "sample_shapes.h"

#include <QTemporaryDir>

namespace morvane::drawings {
namespace {

using enum ShapeKind;
using enum ThemeMode;
using Templates = QList<DrawingTemplate>;

class TemplateStore : public testing::Test {
protected:
    // Opens the file a second time beside the store, to change rows behind its back. A failed
    // ASSERT leaves this function but not the test that called it.
    void run_sql(const char* script) {
        ASSERT_TRUE(succeeded(
            Database::open(path).value()->write([&](Sql& sql) { sql.run_script(script); })));
    }

    // The order of these members matters: path and store are built from the folder, and
    // destruction runs backwards, so the store goes before the folder is deleted.
    QTemporaryDir folder;
    const QString path = folder.filePath("new folder/store.sqlite");
    std::unique_ptr<ToolThemeBridge> store = ToolThemeBridge::open(path).value();
    const ShapeStyle red = style_of(R"({"strokeColor": "red", "text": "<i>'label'</i> 😀"})");
    const ShapeStyle blue = style_of(R"({"strokeColor": "blue"})");
};

TEST_F(TemplateStore, TemplatesAreKeptByToolThemeAndExactName) {
    const QString awkward = "a'); DROP TABLE tool_templates; -- <b>\"😀\"";
    const TemplateId lower = store->saveTemplate(Trend, Dark, awkward, blue).value();
    const TemplateId upper = store->saveTemplate(Trend, Dark, awkward.toUpper(), blue).value();
    // The padded name is trimmed, so the first template keeps its id and gets the red style; the
    // upper-case name stays a separate template.
    EXPECT_EQ(store->saveTemplate(Trend, Dark, " " + awkward + " ", red), lower);

    // Opening the file again shows that the rows come from disk and not from the memory of the
    // first store.
    store = ToolThemeBridge::open(path).value();
    EXPECT_EQ(store->listTemplates(Trend, Dark),
              (Templates{{upper, awkward.toUpper(), blue}, {lower, awkward, red}}));
    EXPECT_EQ(store->listTemplates(Trend, Light), Templates{});
    EXPECT_EQ(store->listTemplates(Ray, Dark), Templates{});
    EXPECT_EQ(store->saveTemplate(Trend, Dark, " ", red).error().code, TEMPLATE_INVALID);
}

TEST_F(TemplateStore, ARestyleRewritesTheCarriedTemplateOrElseTheLastSettings) {
    const TemplateId id = store->saveTemplate(HLine, Dark, "mine", blue).value();
    const DrawingShape restyled{.kind = HLine, .style = red};

    // The template was saved for the dark theme, yet its id decides: it is rewritten, and the last
    // settings for light stay empty.
    ASSERT_TRUE(succeeded(store->persist_style(restyled, Light, id)));
    EXPECT_EQ(store->listTemplates(HLine, Dark), (Templates{{id, "mine", red}}));
    EXPECT_EQ(store->getLastSettings(HLine, Light), ShapeStyle());

    ASSERT_TRUE(succeeded(store->persist_style(restyled, Dark, DEFAULT_TEMPLATE_ID)));
    EXPECT_EQ(store->new_drawing_style(HLine, Dark).get(keys::STROKE_COLOR), "red");
    EXPECT_EQ(store->new_drawing_style(HLine, Light), default_shape_style(HLine, Light));

    ASSERT_TRUE(succeeded(store->clearLastSettings(HLine, Dark)));
    EXPECT_EQ(store->new_drawing_style(HLine, Dark), default_shape_style(HLine, Dark));
}

TEST_F(TemplateStore, ADrawingOfADeletedTemplateCannotOverwriteANewOne) {
    const TemplateId deleted = store->saveTemplate(Box, Dark, "old", blue).value();
    ASSERT_TRUE(succeeded(store->deleteTemplate(deleted)));
    const TemplateId id = store->saveTemplate(Box, Dark, "new", blue).value();
    // SQLite can give the id of a deleted last row to the next one unless the table forbids it.
    // With a reused id this update would turn the new template red; it has to change nothing, and
    // still counts as a success.
    EXPECT_TRUE(succeeded(store->updateTemplate(deleted, red)));
    EXPECT_EQ(store->listTemplates(Box, Dark), (Templates{{id, "new", blue}}));
}

TEST_F(TemplateStore, DamageLeavesTheDefaultsAndFailuresAreReported) {
    const TemplateId id = store->saveTemplate(Box, Dark, "a", red).value();
    ASSERT_TRUE(succeeded(store->setLastSettings(Box, Dark, red)));
    // Valid JSON that is not an object and text that is not JSON at all are both read as an empty
    // style.
    run_sql("UPDATE tool_templates SET settings_json = '[1]';"
            "UPDATE tool_last_settings SET settings_json = '{'");
    EXPECT_EQ(store->listTemplates(Box, Dark), (Templates{{id, "a", {}}}));
    EXPECT_EQ(store->new_drawing_style(Box, Dark), default_shape_style(Box, Dark));

    run_sql("DROP TABLE tool_templates; DROP TABLE tool_last_settings");
    EXPECT_FALSE(store->listTemplates(Box, Dark));
    EXPECT_FALSE(store->saveTemplate(Box, Dark, "a", red));
    EXPECT_FALSE(store->setLastSettings(Box, Dark, red));
    // Even without its tables the store yields a usable style, so a new drawing can still be made.
    EXPECT_EQ(store->new_drawing_style(Box, Dark), default_shape_style(Box, Dark));
}

TEST(TemplatePolicy, SuggestsTheFirstFreeName) {
    // Case and outer spaces are ignored, so 2 is taken, and the gap at 3 is found although 4 is in
    // use.
    EXPECT_EQ(suggest_drawing_template_name(Trend, {{1, "Trend Line Template 1"},
                                                    {2, " TREND LINE TEMPLATE 2"},
                                                    {3, "Trend Line Template 4"}}),
              "Trend Line Template 3");
}

TEST(TemplatePolicy, ATemplateReplacesTheWholeStyle) {
    // The template has no dash, so merging it into this style instead of replacing the style would
    // leave the dash behind.
    const DrawingShape shape = level("a", 1, R"({"lineWidth": 3, "dash": true})");
    const Templates templates{{7, "thin", style_of(R"({"lineWidth": 1})")}};
    const ShapeStyle defaults = style_of(R"({"opacity": 1})");
    const auto applied = [&](TemplateId id) {
        return selected_shape_update_plan(
            shape, apply_drawing_template_plan(id, templates, defaults), 4, 0.01);
    };
    EXPECT_EQ(applied(7).next_shape.style, templates[0].settings);
    EXPECT_EQ(applied(7).template_id, 7);
    EXPECT_EQ(applied(0).next_shape.style, defaults);
    EXPECT_EQ(applied(0).template_id, 0);
    EXPECT_EQ(applied(8).action, UpdateAction::Skip);
}

TEST(TemplatePolicy, ADrawingLosesItsTemplateWhenEitherIsDeleted) {
    TemplateSelections selections;
    selections.select("a", 7);
    selections.select("gone", 7);
    selections.prune({{level("a", 1)}});
    // The drawing carries 7, so the deletion of 8 leaves its selection alone.
    selections.template_deleted("a", 8);
    EXPECT_EQ(selections.selected_drawing_template_id("a"), 7);
    EXPECT_EQ(selections.selected_drawing_template_id("gone"), DEFAULT_TEMPLATE_ID);
    selections.template_deleted("a", 7);
    EXPECT_EQ(selections.selected_drawing_template_id("a"), DEFAULT_TEMPLATE_ID);
}

} // namespace
} // namespace morvane::drawings
