/*
 * Restyles drawings through their panel, the template picker and the properties dialog, and checks
 * the document, the template store and the number of changes reported by the view. A test adds a
 * drawing, works a control, lets the fake scheduler run where the request is delayed, and then
 * reads the selected drawing's style. New drawings take their style from the view, so a second add
 * shows what was remembered.
 */
#include "chart/drawing_controls/selected_drawing_fixture.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/properties/drawing_properties_dialog.h"
#include "chart/drawings/ui/properties/template_combo_box.h"

#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QSignalSpy>
#include <QTextEdit>

namespace morvane::test {
namespace {

using namespace drawings;

class RestyleTest : public SelectedDrawingFixture {
protected:
    // Opens the picker and clicks the first row that starts with the label, which is how match
    // compares by default. The coordinates are those of the list's viewport, so the click goes
    // there.
    void pick_template_row(const QString& label) {
        QTest::mouseClick(&picker(), Qt::LeftButton);
        auto& list = child<QListView>(picker());
        const auto rows = list.model()->match(list.model()->index(0, 0), Qt::DisplayRole, label);
        ASSERT_FALSE(rows.isEmpty());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(rows[0]).center());
        // Runs what the click left with the scheduler, so callers see the effect at once.
        scheduler.run_due();
    }
    void save_as(const QString& name) {
        pick_template_row("Save as New Template");
        // The row only opens a name prompt; the template is saved when that is accepted.
        auto* dialog = open_dialog<QInputDialog>(view);
        ASSERT_TRUE(dialog);
        dialog->setTextValue(name);
        dialog->accept();
    }
    TemplateComboBox& picker() const { return child<TemplateComboBox>(panel()); }
    QList<DrawingTemplate> stored() const {
        return store->listTemplates(ShapeKind::Trend, ThemeMode::Dark).value();
    }

    // Counts the changes the view reports; tests clear it to leave out their own setup.
    QSignalSpy reports{&view, &NativeChartView::drawings_changed};
};

TEST_F(RestyleTest, EachControlMakesOneReportedStepThatCanBeUndone) {
    view.set_price_precision(0, 1.0); // Coarser than any step of a style number.
    add(ShapeKind::Box);
    const std::pair<std::function<void()>, const char*> edits[] = {
        {[&] { pick_color(child<QWidget>(panel(), "color"), "#102030"); },
         R"({"strokeColor": "#102030"})"},
        {[&] { pick_color(child<QWidget>(panel(), "secondaryColor"), "#405060"); },
         R"({"fillColor": "#405060"})"},
        {[&] { choose("lineWidth", "4px"); }, R"({"lineWidth": 4})"},
        {[&] { choose("lineStyle", "Dotted"); }, R"({"dash": [1, 3]})"},
        {[&] { child<QDoubleSpinBox>(panel()).stepUp(); }, R"({"fillOpacity": 0.23})"},
        {[&] { choose("extendSide", "Right"); }, R"({"extendSide": "right"})"},
        {[&] { click(middle_of("border")); }, R"({"showBorder": false})"},
    };
    const ShapeStyle before = style();
    // Every edit starts from the same style because the one before was undone. A single undo must
    // restore it completely, so each edit has to be one step.
    for (const auto& [edit, change] : edits) {
        SCOPED_TRACE(change);
        reports.clear();
        edit();
        // Long enough for the border button, whose request waits 60 ms.
        scheduler.advance(60ms);
        EXPECT_EQ(style(), before.merged(style_of(change)));
        EXPECT_EQ(reports.count(), 1);
        document.undo();
        EXPECT_EQ(style(), before);
    }
}

TEST_F(RestyleTest, UndoWorksFromTheOpacityBoxAndARefusedValueIsTakenBack) {
    add(ShapeKind::Trend);
    auto& opacity = child<QDoubleSpinBox>(panel());
    click(middle_of("opacity"));
    ASSERT_TRUE(opacity.hasFocus());
    // The lowest opacity, so the Down key that follows asks for a value that is refused.
    opacity.setValue(0.05);
    reports.clear();
    press_key(Qt::Key_Down);
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(opacity.value(), 0.05);

    // The box has the focus, yet the shortcut must undo the change in the document and not just
    // the typing in the box.
    press_key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(style().get(keys::OPACITY), 1.0);
    EXPECT_EQ(opacity.value(), 1.0);
}

TEST_F(RestyleTest, TheNextDrawingStartsFromTheLastRestyleUntilTheDefaultIsReset) {
    add(ShapeKind::Trend);
    choose("lineWidth", "5px");
    add(ShapeKind::Trend);
    // The changed width was remembered as the default for this kind.
    EXPECT_EQ(style().get(keys::LINE_WIDTH), 5);

    pick_template_row("Reset Default Template");
    // The reset restyles the selected drawing as well as those added later.
    EXPECT_EQ(style().get(keys::LINE_WIDTH), 1);
    add(ShapeKind::Trend);
    EXPECT_EQ(style().get(keys::LINE_WIDTH), 1);
}

TEST_F(RestyleTest, ATemplateIsSavedFollowsItsDrawingIsAppliedAndIsDeleted) {
    // Markup, quotes and an emoji must be stored and shown unchanged.
    const QString name = "<b>It's \"mine\" 🎯";
    add(ShapeKind::Trend);
    reports.clear();
    // A blank name saves nothing.
    save_as("   ");
    EXPECT_TRUE(stored().isEmpty());
    save_as(name);
    EXPECT_EQ(picker().current_text(), name);
    // Saving a template leaves the drawing as it was, so no change is reported.
    EXPECT_EQ(reports.count(), 0);

    // While the template is in use the new width goes into it. The default keeps width 1, as the
    // next drawing shows, and picking the template brings back 6.
    choose("lineWidth", "6px");
    add(ShapeKind::Trend);
    EXPECT_EQ(picker().current_text(), "Default Template");
    EXPECT_EQ(style().get(keys::LINE_WIDTH), 1);
    pick_template_row(name);
    EXPECT_EQ(style().get(keys::LINE_WIDTH), 6);

    view.set_theme(ThemeMode::Light);
    // Templates are kept per theme, so the choice made in the dark one returns with it.
    EXPECT_EQ(picker().current_text(), "Default Template");
    view.set_theme(ThemeMode::Dark);
    EXPECT_EQ(picker().current_text(), name);

    Q_EMIT picker().delete_requested(stored().value(0).id);
    EXPECT_TRUE(stored().isEmpty());
    choose("lineWidth", "3px");
    // With the template gone, an edit is remembered as the last settings again.
    EXPECT_EQ(store->getLastSettings(ShapeKind::Trend, ThemeMode::Dark).get(keys::LINE_WIDTH), 3);
}

TEST_F(RestyleTest, TheDialogChangesTheDrawingOnlyWhenAcceptedForTheOneItWasOpenedOn) {
    // Opens the dialog and types a label but leaves it open, so the caller decides how it ends.
    const auto write_label = [&](const QString& label) -> QDialog& {
        child<QAbstractButton>(panel(), "properties").click();
        auto* dialog = open_dialog<DrawingPropertiesDialog>(view);
        child<QTextEdit>(*dialog).setPlainText(label);
        return *dialog;
    };
    const QString other = add(ShapeKind::Box);
    add(ShapeKind::Trend);
    write_label("Kept").accept();
    EXPECT_EQ(style().get(keys::TEXT), "Kept");

    reports.clear();
    write_label("Cancelled").reject();
    QDialog& outdated = write_label("Too late");
    // The dialog was opened on the trend line. Accepting it with the box selected must change
    // neither drawing.
    document.select(other);
    outdated.accept();
    EXPECT_EQ(reports.count(), 0);

    // Left open on purpose, so the teardown of the chart runs with a live dialog.
    write_label("Still open when the chart closes");
}

TEST_F(RestyleTest, WithoutAStoreDrawingsAreStillRestyled) {
    view.set_tool_templates(nullptr);
    add(ShapeKind::Trend);
    choose("lineWidth", "5px");
    // The prompt still opens without a store; the name just leads to no template.
    save_as("Lost");
    EXPECT_EQ(style().get(keys::LINE_WIDTH), 5);
    EXPECT_EQ(picker().current_text(), "Default Template");
}

} // namespace
} // namespace morvane::test
