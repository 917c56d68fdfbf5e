#include "base/core/status_messages.h"
#include "base/theming/palette.h"
#include "base/theming/style_sheet.h"
#include "support/fake_time.h"
#include "support/restyles.h"
#include "support/temporary_store.h"
#include "support/testing.h"
#include "trading/orders/ui/money_management_dialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

class MoneyManagementDialogTest : public testing::Test {
protected:
    MoneyManagementSettings shown(const char* stored) {
        const MoneyManagementDialog dialog(parse_money_management_settings(stored), store->state(),
                                           status);
        return dialog.settings();
    }

    FakeClock clock;
    TemporaryStore store{clock};
    StatusMessages status{clock};
};

TEST_F(MoneyManagementDialogTest, ShowsTheStoredRecordWithinTheFieldsRanges) {
    EXPECT_EQ(shown(""), MoneyManagementSettings{});
    EXPECT_EQ(shown("[1, 2]"), MoneyManagementSettings{}) << "another shape opens on defaults";
    const MoneyManagementSettings clamped = shown(
        R"({"risk_mode": "percent", "risk": {"percent": {"value": 1.234, "boost": 150}},
            "defaults": {"auto_rr": {"candles": 900}}})");
    EXPECT_EQ(clamped.risk_mode, RiskMode::Percent);
    EXPECT_DOUBLE_EQ(clamped.percent.value, 1.23);
    EXPECT_DOUBLE_EQ(clamped.percent.boost, 100);
    EXPECT_EQ(clamped.auto_rr_candles, 500);
}

TEST_F(MoneyManagementDialogTest, SaveWritesTheWholeRecordOrStaysOpen) {
    MoneyManagementSettings wanted;
    wanted.risk_mode = RiskMode::Percent;
    wanted.percent = {2, 1, 5};
    wanted.default_tp = {true, 2};
    MoneyManagementDialog dialog(wanted, store->state(), status);
    dialog.show();
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(load_money_management_settings(store->state()), wanted);

    std::vector<ToastRequest> toasts;
    QObject::connect(&status, &StatusMessages::toast_requested,
                     [&](const ToastRequest& toast) { toasts.push_back(toast); });
    MoneyManagementDialog failing(wanted, store->state(), status);
    failing.show();
    store->close();
    failing.save();
    EXPECT_TRUE(failing.isVisible());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].message, "Failed to save settings.");
    EXPECT_EQ(toasts[0].kind, StatusKind::Error);
}

// The two sections share the dialog's height, so that no empty band lies between the automations
// and the buttons at the dialog's opening size.
TEST_F(MoneyManagementDialogTest, TheSectionsFillTheHeightAboveTheButtons) {
    MoneyManagementDialog dialog({}, store->state(), status);
    dialog.show();
    ASSERT_EQ(dialog.size(), QSize(940, 760));
    const QList<QFrame*> sections = dialog.findChildren<QFrame*>("mmSectionFrame");
    ASSERT_EQ(sections.size(), 2);
    const auto buttons = dialog.findChildren<QPushButton*>();
    const auto save = std::ranges::find_if(
        buttons, [](const QPushButton* button) { return button->text() == "Save"; });
    ASSERT_NE(save, buttons.end());
    const int gap = (*save)->geometry().top() -
                    sections[1]->mapTo(&dialog, QPoint(0, sections[1]->height())).y();
    EXPECT_LE(gap, 12) << "the layout's spacing and nothing more";
    EXPECT_GT(sections[0]->height(), sections[0]->sizeHint().height());
    EXPECT_GT(sections[1]->height(), sections[1]->sizeHint().height());

    // The height goes to every row alike, not to the headings alone.
    const auto row_centre = [&](const char* text) {
        const auto labels = dialog.findChildren<QLabel*>();
        const auto found = std::ranges::find_if(
            labels, [&](const QLabel* label) { return label->text() == text; });
        return found == labels.end() ? -1 : (*found)->geometry().center().y();
    };
    const int heading = row_centre("Mode");
    const int fixed = row_centre("Fixed risk");
    const int percent = row_centre("Percent risk");
    EXPECT_NEAR(fixed - heading, percent - fixed, 2);
}

// On a low screen the dialog leaves a margin around itself, keeps Save and Cancel in sight and
// lets its body scroll; where the screen has room it keeps its full size.
TEST_F(MoneyManagementDialogTest, FitsTheScreenWithTheButtonsInSight) {
    struct Case {
        QRect area;
        QSize size;
    };
    for (const auto& [area, size] :
         {Case{{0, 0, 1920, 1040}, {940, 760}}, Case{{0, 0, 1366, 768}, {940, 672}},
          Case{{0, 0, 1024, 480}, {940, 420}}}) {
        MoneyManagementDialog dialog({}, store->state(), status);
        dialog.fit_within(area);
        dialog.show();
        QApplication::processEvents(); // the layout follows the style sheet
        EXPECT_EQ(dialog.size(), size) << area.height();
        const auto buttons = dialog.findChildren<QPushButton*>();
        for (const char* text : {"Save", "Cancel"}) {
            const auto button = std::ranges::find_if(
                buttons, [&](const QPushButton* shown) { return shown->text() == text; });
            ASSERT_NE(button, buttons.end());
            EXPECT_TRUE(dialog.rect().contains((*button)->geometry())) << text << area.height();
        }
        // The body keeps the height that its fields need, and the scroll range reaches its end.
        auto* scroll = dialog.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* body = scroll->widget();
        EXPECT_GE(body->height(), body->minimumSizeHint().height()) << area.height();
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() + scroll->viewport()->height(),
                  std::max(body->height(), scroll->viewport()->height()))
            << area.height();
        for (QAbstractSpinBox* field : body->findChildren<QAbstractSpinBox*>()) {
            if (field->isVisibleTo(body))
                EXPECT_TRUE(
                    body->rect().contains(QRect(field->mapTo(body, QPoint()), field->size())))
                    << area.height();
        }
    }
}

double contrast(const QColor& first, const QColor& second) {
    const auto luminance = [](const QColor& color) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
               0.0722 * linear(color.blueF());
    };
    const double ratio = (luminance(first) + 0.05) / (luminance(second) + 0.05);
    return std::max(ratio, 1 / ratio);
}

// The colour at the middle of a radio button's round mark: the pixels that differ from the
// button's corner are the mark.
QColor mark_centre(QRadioButton& radio) {
    const QImage image = radio.grab().toImage();
    const QColor ground = image.pixelColor(0, 0);
    QRect mark;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != ground)
                mark |= QRect(x, y, 1, 1);
        }
    }
    return mark.isEmpty() ? ground : image.pixelColor(mark.center());
}

// The risk row in use must be plain at a glance in either theme, not told by a thin rim alone.
TEST_F(MoneyManagementDialogTest, TheRiskRowInUseStandsOutInBothThemes) {
    const QPalette before = QApplication::palette();
    for (const ThemeMode theme : {ThemeMode::Dark, ThemeMode::Light}) {
        QApplication::setPalette(palette_for(theme));
        qApp->setStyleSheet(style_sheet_for(theme));
        MoneyManagementDialog dialog({}, store->state(), status);
        dialog.show();
        QList<QRadioButton*> rows = dialog.findChildren<QRadioButton*>();
        rows.removeIf([](const QRadioButton* radio) { return !radio->isVisible(); });
        ASSERT_EQ(rows.size(), 2);
        ASSERT_NE(rows[0]->isChecked(), rows[1]->isChecked());
        QRadioButton& checked = *(rows[0]->isChecked() ? rows[0] : rows[1]);
        QRadioButton& unchecked = *(rows[0]->isChecked() ? rows[1] : rows[0]);
        EXPECT_GE(contrast(mark_centre(checked), mark_centre(unchecked)), 3.0)
            << (theme == ThemeMode::Dark ? "dark" : "light");
    }
    qApp->setStyleSheet({});
    QApplication::setPalette(before);
}

// A sheet set over widgets already made, or a widget moved into another, styles them again with all
// they hold, against the application's whole sheet: the dialog took about twice as long to open.
TEST_F(MoneyManagementDialogTest, EachWidgetIsStyledOnceAsItOpensAndHintsFollowTheirFont) {
    qApp->setStyleSheet(style_sheet_for(ThemeMode::Dark));
    test::Restyles restyles;
    MoneyManagementDialog dialog({}, store->state(), status);
    dialog.show();
    // The dialog itself is styled again by its own sheet, before anything is put in it.
    restyles.counts.erase(&dialog);
    ASSERT_GT(restyles.counts.size(), 40u);
    EXPECT_EQ(restyles.most(), 1);

    // A hint works out its height for a width once, until what the height depends on changes.
    auto* hint = dialog.findChild<QLabel*>("mmSectionHint");
    ASSERT_TRUE(hint);
    const int height = hint->heightForWidth(300);
    QFont larger = hint->font();
    larger.setPixelSize(hint->fontInfo().pixelSize() * 2);
    hint->setFont(larger);
    EXPECT_GT(hint->heightForWidth(300), height * 3 / 2);
    qApp->setStyleSheet({});
}

} // namespace
} // namespace morvane
