#include "base/core/status_messages.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"
#include "trading/orders/ui/money_management_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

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
    const int gap = (*save)->geometry().top() - sections[1]->geometry().bottom() - 1;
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

} // namespace
} // namespace morvane
