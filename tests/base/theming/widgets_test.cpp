/*
 * Tests popup placement and the themed widgets by acting as a user does: clicks and keys go in,
 * and size hints, signals, texts and single pixels come out. The calendar tests wait for the popup
 * to be active before they look inside it. One test holds the combo box against a plain QComboBox
 * that gets the same calls. The last test measures the heap to show what releasing the sheet
 * caches gives back.
 */
#include "base/theming/popup_policy.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/better_combo_box.h"
#include "base/theming/ui/color_swatch_button.h"
#include "base/theming/ui/form_widgets.h"
#include "base/theming/ui/theme_toggle.h"
#include "support/testing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <malloc.h>

namespace morvane {
namespace {

TEST(PopupPolicy, TheListHangsBelowUnlessThereIsMuchMoreRoomAbove) {
    const QRect screen(0, 0, 1001, 601);
    const QSize list(200, 300);
    const auto place = [&](int x, int bottom) {
        // With a height of 24, starting at bottom - 23 makes the box's bottom() equal to bottom,
        // since QRect counts its last row.
        return popup_position_below({x, bottom - 23, 90, 24}, list, screen);
    };

    // The screen's last row is 600 and its last column 1000. A list of 200 by 300 at x 900 moves
    // left to 800; below 350 it would end at 650 and moves up to 300. Below 450 there is room for
    // 150 and far more above, so no place below is given. A list larger than the screen starts at
    // its corner.
    EXPECT_EQ(place(50, 100), QPoint(50, 100));
    EXPECT_EQ(place(900, 100), QPoint(800, 100));
    EXPECT_EQ(place(50, 350), QPoint(50, 300));
    EXPECT_EQ(place(50, 450), std::nullopt);
    EXPECT_EQ(popup_position_below({50, 10, 90, 24}, {2000, 2000}, screen), QPoint(0, 0));
}

class BetterComboBoxTest : public testing::Test {
protected:
    // Runs before each TEST_F on a new box. The first item added to an empty box becomes the
    // current one, so tests start at EURUSD.
    void SetUp() override {
        combo.setEditable(true);
        combo.addItems({"EURUSD", "XAUUSD", "BTCUSD"});
        combo.show();
    }

    BetterComboBox combo;
};

TEST_F(BetterComboBoxTest, AClickOnTheTextOpensTheListInTheThemesColors) {
    for (const auto& [mode, background] :
         {std::pair(ThemeMode::Dark, "#000000"), {ThemeMode::Light, "#ffffff"}}) {
        apply_theme(*qApp, mode);
        // A click that follows the last one too closely counts as the same click.
        ASSERT_TRUE(wait_until([&] {
            QTest::mouseClick(combo.lineEdit(), Qt::LeftButton);
            return combo.view()->isVisible();
        }));
        const QImage list = combo.view()->grab().toImage();
        // Near the bottom right corner, clear of the item texts at the left.
        EXPECT_EQ(list.pixelColor(list.width() - 8, list.height() - 10).name(), background);
        combo.hidePopup();
    }
}

TEST_F(BetterComboBoxTest, TheListOutlastsTheClickThatOpensItAndTheNextOnePicks) {
    // Through the window, which hands the release to the list as it does a real one.
    QTest::mouseClick(combo.windowHandle(), Qt::LeftButton, {}, combo.rect().center());
    QAbstractItemView* list = combo.view();
    ASSERT_TRUE(list->isVisible());

    // Row 2 is the third item, BTCUSD. Its rectangle is in the viewport's coordinates, so the
    // click goes to the viewport.
    const QPoint row = list->visualRect(list->model()->index(2, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(combo.currentText(), "BTCUSD");
}

TEST_F(BetterComboBoxTest, TypingChangesNothingButArrowKeysStillPick) {
    QTest::keyClicks(combo.lineEdit(), "abc");
    QTest::keyClicks(&combo, "abc");
    EXPECT_EQ(combo.currentText(), "EURUSD");
    // A box that takes no focus would not get the arrow key from a real keyboard, while the
    // simulated key reaches it regardless.
    EXPECT_NE(combo.focusPolicy(), Qt::NoFocus);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), "XAUUSD");
}

// Qt builds the list's popup as soon as a box becomes editable, styled against the application's
// whole sheet, though most boxes of a form are never opened. Built when the list first opens, it
// must be the popup that Qt would have built.
TEST(BetterComboBox, BuildsItsListWhenItFirstOpensAsQtWouldHave) {
    apply_theme(*qApp, ThemeMode::Dark);
    BetterComboBox combo;
    QComboBox plain;
    for (QComboBox* box : {static_cast<QComboBox*>(&combo), &plain})
        box->addItems({"EURUSD", "XAUUSD"});
    combo.setEditable(true);
    plain.setEditable(true);
    combo.show();
    // Asked before view() is called, since QComboBox::view() builds the list if there is none.
    EXPECT_TRUE(combo.findChildren<QAbstractItemView*>().isEmpty());

    combo.showPopup();
    ASSERT_TRUE(combo.view()->isVisible());
    EXPECT_EQ(combo.itemDelegate()->metaObject()->className(),
              plain.itemDelegate()->metaObject()->className());
    EXPECT_EQ(combo.view()->hasMouseTracking(), plain.view()->hasMouseTracking());
    EXPECT_EQ(combo.view()->verticalScrollBarPolicy(), plain.view()->verticalScrollBarPolicy());
    EXPECT_EQ(combo.view()->textElideMode(), plain.view()->textElideMode());
    EXPECT_EQ(combo.lineEdit()->palette(), plain.lineEdit()->palette());
    combo.hidePopup();
}

TEST(ColorSwatchButton, ShowsItsColorUnderItsNameOrLabel) {
    ColorSwatchButton swatch("#22c55e");
    EXPECT_EQ(swatch.text(), "#22C55E");
    EXPECT_EQ(swatch.grab().toImage().pixelColor(8, 13).name(), "#22c55e");

    swatch.setDisplayLabel(" Fill ");
    // 171 is ab in hex. The name leaves out the alpha, which color() still holds.
    swatch.setColor("rgba(1,2,171,128)");
    EXPECT_EQ(swatch.text(), "Fill");
    EXPECT_EQ(swatch.colorName(), "#0102ab");
    EXPECT_EQ(swatch.color().alpha(), 128);

    swatch.setDisplayLabel({});
    // Text that is no colour gives white, and with the label emptied the button shows the colour's
    // name again.
    swatch.setColor("no colour");
    EXPECT_EQ(swatch.text(), "#FFFFFF");
}

TEST(ColorSwatchButton, HintsNarrowOnlyWhenMadeNarrow) {
    ColorSwatchButton swatch;
    EXPECT_EQ(swatch.sizeHint(), QSize(110, 26));
    swatch.setMaximumWidth(90);
    EXPECT_EQ(swatch.sizeHint(), QSize(90, 26));
}

TEST(ThemeToggle, ScalesDownToAUsableSize) {
    // Scale 0 counts as 1. At 0.75 the size is 46.5 by 19.5, and both halves go to the even
    // number, 46 by 20. At 0.56 the height of 14.56 is raised to the least of 16, and at 0.2 the
    // width of 12.4 is raised to 28.
    const std::pair<double, QSize> cases[] = {
        {0, {62, 26}}, {2, {124, 52}}, {0.75, {46, 20}}, {0.56, {35, 16}}, {0.2, {28, 16}}};
    for (const auto& [scale, size] : cases)
        EXPECT_EQ(ThemeToggle(nullptr, {.scale = scale}).sizeHint(), size) << scale;
}

TEST(ThemeToggle, FlipsOnlyWhenReleasedInside) {
    ThemeToggle toggle(nullptr, {.show_icons = false});
    QSignalSpy flips(&toggle, &ThemeToggle::toggled);
    QTest::mousePress(&toggle, Qt::LeftButton);
    QTest::mouseRelease(&toggle, Qt::LeftButton, {}, {200, 5});
    EXPECT_EQ(flips.size(), 0);

    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(flips.size(), 1);
    EXPECT_EQ(toggle.grab().toImage().pixelColor(13, 13).name(), "#16a34a");
}

// A digit typed into an open calendar starts a typed date; the editor may go before it is done.
TEST(PopupDateEdit, ADateTypedIntoItsCalendarEndsUnchangedWhenTheEditorGoes) {
    QWidget form;
    auto* edit = new PopupDateEdit<QDateEdit>;
    new QVBoxLayout(&form);
    form.layout()->addWidget(edit);
    const QDate date(2026, 3, 14);
    edit->setDate(date);
    form.show();
    QTest::mouseClick(edit, Qt::LeftButton, {}, {edit->width() - 5, edit->height() / 2});
    ASSERT_TRUE(wait_until([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* calendar = edit->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_5);
    const auto typing = [&] {
        const QList<QFrame*> frames = calendar->findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
        return std::ranges::count_if(frames, [](const QFrame* frame) {
            // Labels and views are QFrames too, so the exact class is compared to find the plain
            // frame that the typed date appears in.
            return frame->metaObject() == &QFrame::staticMetaObject && !frame->isHidden();
        });
    };
    ASSERT_EQ(typing(), 1);

    end_calendar_typing(*edit);
    EXPECT_EQ(typing(), 0);
    EXPECT_EQ(edit->date(), date);
    // Typing again and going at once: what the calendar kept of it is freed, which the leak
    // checker sees.
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_7);
    ASSERT_EQ(typing(), 1);
    delete edit;
}

TEST(PopupDateEdit, ItsCalendarShowsEveryWeekInFullInBothThemes) {
    for (const ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light}) {
        apply_theme(*qApp, mode);
        QWidget form;
        auto* edit = new PopupDateEdit<QDateEdit>;
        new QVBoxLayout(&form);
        form.layout()->addWidget(edit);
        edit->setDate({2026, 12, 30});
        form.show();
        QTest::mouseClick(edit, Qt::LeftButton, {}, {edit->width() - 5, edit->height() / 2});
        ASSERT_TRUE(wait_until([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* days = edit->findChild<QCalendarWidget*>()->findChild<QTableView*>();
        // Rows taller together than the viewport would cut off the last week.
        int rows_height = 0;
        for (int row = 0; row < days->model()->rowCount(); ++row)
            rows_height += days->rowHeight(row);
        EXPECT_LE(rows_height, days->viewport()->height()) << static_cast<int>(mode);
        // Closed here, or the next round's wait could find this popup instead of its own.
        QApplication::activePopupWidget()->close();
    }
}

// A form of spin boxes and editable combo boxes, shown and destroyed as a panel is when a workspace
// is put away; what the heap holds more after 50 of them.
TEST(StyleSheetCaches, ReleasingThemLeavesNothingOfDestroyedControls) {
    apply_theme(*qApp, ThemeMode::Dark);
    const auto growth_over = [](bool release) {
        const auto cycle = [release] {
            {
                // The form is destroyed at the end of this block, before the caches are released,
                // so whatever they still hold for it belongs to dead controls.
                QWidget form;
                auto* rows = new QVBoxLayout(&form);
                for (int i = 0; i < 10; ++i) {
                    rows->addWidget(new QDoubleSpinBox);
                    auto* combo = new QComboBox;
                    combo->setEditable(true);
                    combo->addItems({"M1", "H1"});
                    rows->addWidget(combo);
                }
                form.show();
                form.grab();
            }
            if (release)
                release_style_sheet_caches(*qApp);
        };
        // Ten rounds first, so that what is allocated once and kept does not count as growth, nor
        // what an earlier run without releasing left behind.
        for (int i = 0; i < 10; ++i)
            cycle();
        const std::size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 50; ++i)
            cycle();
        const std::size_t after = mallinfo2().uordblks;
        // The sizes are unsigned, so a heap that shrank would wrap to a huge growth; it counts as
        // 0.
        return after > before ? after - before : 0;
    };
    const std::size_t kept = growth_over(false);
    const std::size_t released = growth_over(true);
    // Under a sanitizer the heap is not malloc's, and tells nothing.
    if (kept == 0)
        GTEST_SKIP() << "the heap's use cannot be read here";
    EXPECT_GT(kept, 100'000u);
    // Releasing has to bring the growth below a tenth: 500,000 bytes kept allow under 50,000.
    EXPECT_LT(released * 10, kept)
        << "kept " << released << " bytes, " << kept << " without releasing";
}

} // namespace
} // namespace morvane
