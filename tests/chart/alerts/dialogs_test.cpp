/*
 * Works the alerts dialog as a user would, with clicks and field entries, and compares the table,
 * the stored records and the number of changed signals. The dialog reaches the store through a
 * controller that answers later, so open() and click() return only when the store is idle. A click
 * can open an editor or a message box above the dialog, which top_dialog() then gives. Reading the
 * records from the repository shows what was saved, whatever the table displays.
 */
#include "base/core/date_text.h"
#include "base/theming/ui/form_widgets.h"
#include "chart/alerts/alert_controller.h"
#include "chart/alerts/ui/price_alerts_dialog.h"
#include "chart/fixtures/modal_dialogs.h"
#include "data/storage/alert_repository.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>

namespace morvane::test {
namespace {

class AlertsDialog : public testing::Test {
protected:
    void open(std::optional<double> last_price = 2351.25) {
        // The window owns the dialog. The 3 is the chart's id, which a new alert gets as its
        // owner.
        auto* dialog = new PriceAlertsDialog(controller, "XAUUSD", last_price, 3, &window);
        QObject::connect(dialog, &PriceAlertsDialog::changed, [this] { ++changes; });
        show_modal(dialog);
        settle();
    }
    // The dialog answers once the store has.
    void settle() {
        ASSERT_TRUE(wait_until([this] { return controller.store().is_idle(); }));
    }

    // Goes past the dialog, so it has to come before open() for the alert to be in the table, and
    // it adds nothing to `changes`.
    std::int64_t add(double price) {
        return alerts.create_price_alert({.symbol = "XAUUSD", .price = price}).value();
    }
    PriceAlertRecord only_alert() { return alerts.list_price_alerts().value().at(0); }

    void click(const QString& text) {
        dialog_button(text).click();
        settle();
    }
    static QTableWidget& table() { return dialog_field<QTableWidget>("alertsTable"); }
    // The cast to a reference throws when the top dialog is no message box, so a box that did not
    // appear fails the test.
    static QString box_text() { return dynamic_cast<QMessageBox&>(top_dialog()).text(); }
    // Every cell must have an item, since none is checked for null. The tick column of the alerts
    // table has no text, which is why its rows begin with a bar.
    static QStringList rows(const QTableWidget& table) {
        QStringList rows;
        for (int row = 0; row < table.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table.columnCount(); ++column)
                cells.append(table.item(row, column)->text());
            rows.append(cells.join('|'));
        }
        return rows;
    }

    FakeClock clock;
    TemporaryStore store{clock};
    AlertRepository& alerts = store->alerts();
    AlertController controller{alerts, clock};
    // Declared after the controller and so destroyed before it, together with the dialogs it owns,
    // which were given that controller.
    QWidget window;
    int changes = 0;
};

TEST_F(AlertsDialog, AddsAnAlertForItsChart) {
    open();
    click("Add");
    EXPECT_EQ(top_dialog().windowTitle(), "New Alert");
    EXPECT_FALSE(dialog_button("Use crosshair").isEnabled());
    auto& price = dialog_field<QDoubleSpinBox>();
    EXPECT_EQ(price.value(), 2351.25);

    // The typed digits must replace the 2351.25 on offer, and all five decimals must survive into
    // the table.
    QTest::keyClicks(&price, "1.08345");
    dialog_field<QComboBox>().setCurrentText("Crossing down (↓)");
    // The tags have to come out in the table as they were typed.
    dialog_field<QLineEdit>("note").setText("<b>low</b>");
    // The box starts out ticked, so this click unticks it and the table says "No".
    click("One-shot (auto-disable)");
    click("Save");

    EXPECT_EQ(rows(table()), QStringList{"|1.08345|Crossing down (↓)|No|<b>low</b>|-"});
    EXPECT_EQ(only_alert().owner_chart_id, 3);
    EXPECT_EQ(changes, 1);
}

TEST_F(AlertsDialog, APriceOfZeroCreatesNothingAndKeepsAnEditedAlertsPrice) {
    add(2000);
    open(std::nullopt);
    click("Add");
    EXPECT_FALSE(dialog_button("Use last").isEnabled());
    click("Save");
    EXPECT_EQ(box_text(), "Failed to create alert.");
    click("OK");
    EXPECT_EQ(changes, 0);

    table().selectRow(0);
    click("Edit");
    EXPECT_EQ(top_dialog().windowTitle(), "Edit Alert");
    // On an existing alert a price of 0 leaves the stored price alone, while the other change in
    // the same save still goes through.
    dialog_field<QDoubleSpinBox>().setValue(0);
    click("Sync across charts (same symbol)");
    click("Save");
    EXPECT_EQ(only_alert().price, 2000);
    EXPECT_TRUE(only_alert().sync_all_charts);
    EXPECT_EQ(changes, 1);
}

TEST_F(AlertsDialog, UntickingStoresAtOnceAndResortsTheTableLater) {
    const auto lower = add(2000);
    add(2100);
    open();
    QTableWidgetItem* box = table().item(0, 0);
    box->setCheckState(Qt::Unchecked);

    // The same item must still be there right after its change: a rebuild at this point would
    // destroy it while that change is being handled.
    EXPECT_EQ(table().item(0, 0), box);
    settle();
    EXPECT_FALSE(alerts.get_price_alert(lower).value()->is_active);
    // The cheaper alert now comes second, because switched-off alerts are listed after active
    // ones. The table is sorted again some time after the write, hence the wait.
    ASSERT_TRUE(wait_until([] { return table().item(0, 1)->text() == "2100"; }));
    EXPECT_EQ(table().item(1, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(changes, 1);
}

TEST_F(AlertsDialog, DeletingAsksFirstAndReportsAFailure) {
    add(2350);
    add(2400);
    open();
    table().selectRow(0);
    click("Delete");
    EXPECT_EQ(box_text(), "Delete alert at 2350.0 ?");
    click("No");
    EXPECT_EQ(table().rowCount(), 2);
    // No row is selected again, so the selection has to survive the refused question.
    click("Delete");
    click("Yes");
    EXPECT_EQ(only_alert().price, 2400);

    table().selectRow(0);
    click("Delete");
    // Closed only after the question is open. The alert has been read by then, and it is the
    // deletion alone that fails.
    store->close();
    click("Yes");
    EXPECT_EQ(box_text(), "Failed to delete alert.");
    click("OK");
    EXPECT_EQ(table().rowCount(), 1);
    EXPECT_EQ(changes, 1);
}

// The selected alert is read from the store before its editor or question opens; clicks that come
// while that read is out are not acted on again.
TEST_F(AlertsDialog, QuickClicksOnEditOrDeleteOpenOneDialog) {
    add(2350);
    open();
    auto& alerts_dialog = top_dialog();
    const auto open_dialogs = [&] {
        int count = 0;
        // Closed dialogs can remain as children for a while, so only visible ones count.
        for (const QDialog* child : alerts_dialog.findChildren<QDialog*>())
            count += child->isVisible() ? 1 : 0;
        return count;
    };
    table().selectRow(0);
    for (const QStringList& clicks : {QStringList{"Edit", "Edit"}, QStringList{"Delete", "Delete"},
                                      QStringList{"Edit", "Delete"}}) {
        SCOPED_TRACE(clicks.join(", ").toStdString());
        // Clicks the button directly because the fixture's click() would settle in between, and
        // the second click has to arrive while the first one's read is still out.
        for (const QString& text : clicks)
            dialog_button(text).click();
        settle();
        ASSERT_EQ(open_dialogs(), 1);
        top_dialog().close();
        ASSERT_TRUE(wait_until([&] { return &top_dialog() == &alerts_dialog; }));
        ASSERT_EQ(open_dialogs(), 0);
    }
    // After all the ignored clicks, a single one must still work.
    click("Edit");
    EXPECT_EQ(top_dialog().windowTitle(), "Edit Alert");
}

TEST_F(AlertsDialog, TheHistoryIsReadWhenItsTabIsChosenAndClearedOnRequest) {
    open();
    // Logged after the dialog was opened, so the row can only appear if the history is read when
    // its tab is chosen.
    ASSERT_TRUE(alerts.log_price_alert_event(
        {.symbol = "XAUUSD", .alert_id = 4, .threshold = 2000, .hit_price = 2000.5}));
    dialog_field<QTabWidget>().setCurrentIndex(1);
    settle();
    const auto& history = dialog_field<QTableWidget>("historyTable");
    EXPECT_EQ(rows(history),
              QStringList{local_text(clock.now()) + "|4|2000|2000.5|Crossing (any)|"});

    click("Clear history");
    click("Yes");
    EXPECT_EQ(history.rowCount(), 0);
    EXPECT_TRUE(alerts.list_price_alert_events("XAUUSD")->empty());
}

} // namespace
} // namespace morvane::test
