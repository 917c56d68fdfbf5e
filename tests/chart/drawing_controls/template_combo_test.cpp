/*
 * Drives a template combo box and its popup list with real mouse and key events, and checks which
 * request each gesture ends in. The fixture turns the four signals of the box into lines of one
 * log, so a test can compare what was sent and in what order. Requests wait in the fake scheduler,
 * so nothing reaches the log until take_heard() runs the due work, which also empties the log for
 * the next step.
 */
#include "base/theming/icons.h"
#include "chart/drawing_controls/widget_helpers.h"
#include "chart/drawings/ui/properties/template_combo_box.h"
#include "chart/drawings/ui/properties/template_popup.h"
#include "support/fake_time.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>

namespace morvane::test {
namespace {

using namespace drawings;

class TemplateComboTest : public testing::Test {
protected:
    // Three fixed rows come first, then the templates in the order of their list.
    static constexpr int SAVE_ROW = 0, RESET_ROW = 1, DEFAULT_ROW = 2, BOLD_ROW = 3, BLANK_ROW = 4;

    void SetUp() override {
        combo.set_delete_icon(themed_icon("delete", ThemeMode::Dark));
        combo.populate(templates, 5);
        combo.setFixedSize(128, 22);
        combo.show();
        QObject::connect(&combo, &TemplateComboBox::template_selected,
                         [this](TemplateId id) { heard << "select " + QString::number(id); });
        QObject::connect(&combo, &TemplateComboBox::delete_requested,
                         [this](TemplateId id) { heard << "delete " + QString::number(id); });
        QObject::connect(&combo, &TemplateComboBox::save_requested, [this] { heard << "save"; });
        QObject::connect(&combo, &TemplateComboBox::reset_requested, [this] { heard << "reset"; });
    }

    void open() { QTest::mouseClick(&combo, Qt::LeftButton); }
    void press_and_release(QPoint from, QPoint to) {
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, to);
    }
    QStringList take_heard() {
        scheduler.run_due();
        return std::exchange(heard, {});
    }

    // The order of these members matters: the scheduler needs the clock, the box needs the
    // scheduler, and popup and list are looked up inside the finished box.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    // A name with markup, a blank name that is shown as "Template 7", and a negative id that gets
    // no row: 3 fixed rows and 2 templates make the 5 rows expected below.
    QList<DrawingTemplate> templates{{5, "<b>Bold</b>", {}}, {7, "  ", {}}, {-3, "Never", {}}};
    TemplateComboBox combo{scheduler};
    TemplatePopup& popup = child<TemplatePopup>(combo);
    QListView& list = child<QListView>(popup);
    QStringList heard;
};

TEST_F(TemplateComboTest, EachRowSendsItsOwnRequestAfterTheListHasClosed) {
    // Saving goes first because it leaves the label alone: template 5 is still current from
    // populate(). Each later row changes the label.
    const std::tuple<int, QString, QString> cases[] = {
        {SAVE_ROW, "save", "<b>Bold</b>"},
        {RESET_ROW, "reset", "Default Template"},
        {BLANK_ROW, "select 7", "Template 7"},
        {DEFAULT_ROW, "select 0", "Default Template"}};
    EXPECT_EQ(list.model()->rowCount(), 5);
    for (const auto& [row, request, label] : cases) {
        open();
        // The row pressed counts, not the one released on; otherwise each case would end in
        // "select 5".
        press_and_release(row_rect(list, row).center(), row_rect(list, BOLD_ROW).center());
        EXPECT_FALSE(popup.isVisible());
        EXPECT_TRUE(heard.isEmpty());
        EXPECT_EQ(combo.current_text(), label);
        EXPECT_EQ(take_heard(), QStringList{request});
    }
}

TEST_F(TemplateComboTest, DeletingNeedsTheWholeClickOnTheIconAndAYes) {
    open();
    press_and_release(delete_icon_of(list, BOLD_ROW), row_rect(list, BOLD_ROW).center());
    EXPECT_EQ(take_heard(), QStringList{"select 5"});

    // The log is read only after both answers, so the single "delete 5" also shows that No sent
    // nothing.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        open();
        press_and_release(delete_icon_of(list, BOLD_ROW), delete_icon_of(list, BOLD_ROW));
        auto* question = open_dialog<QMessageBox>(combo);
        ASSERT_TRUE(question);
        EXPECT_EQ(question->text(), "Delete '<b>Bold</b>'?");
        EXPECT_EQ(question->textFormat(), Qt::PlainText);
        question->button(answer)->click();
    }
    EXPECT_EQ(combo.current_text(), "Default Template");
    EXPECT_EQ(take_heard(), QStringList{"delete 5"});
}

TEST_F(TemplateComboTest, AnOpenListKeepsItsHighlightWhenFilledAgain) {
    open();
    QTest::keyClick(&list, Qt::Key_Down);
    templates.prepend({9, "Another", {}});
    // The new template moves template 7 from row 4 to row 5. A highlight kept by row number would
    // now pick template 5, and the 9 passed here does not replace the current template while the
    // list is open.
    combo.populate(templates, 9);
    EXPECT_EQ(combo.current_text(), "<b>Bold</b>");
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(take_heard(), QStringList{"select 7"});
}

TEST_F(TemplateComboTest, ALongListIsCappedAndOpensUpwardAtTheFootOfTheScreen) {
    for (TemplateId id = 10; id < 20; ++id)
        templates.append({id, "More", {}});
    combo.populate(templates);
    const QRect screen = combo.screen()->availableGeometry();
    // The box is 22 high and starts 40 above the foot of the screen, which leaves about 18 pixels
    // below it, far too few for the list.
    combo.move(screen.bottomRight() - QPoint(140, 40));
    open();
    EXPECT_EQ(popup.height(), 260);
    EXPECT_LT(popup.geometry().bottom(), combo.mapToGlobal(QPoint()).y());
    EXPECT_TRUE(screen.contains(popup.geometry()));
}

} // namespace
} // namespace morvane::test
