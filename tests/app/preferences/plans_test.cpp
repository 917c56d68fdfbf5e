#include "app/preferences/plan_policy.h"
#include "app/preferences/ui/plans/plan_managers.h"
#include "app/preferences/ui/plans/reply_chart_rows.h"
#include "app/preferences/ui/plans/reply_plan_form.h"
#include "app/preferences/ui/plans/reply_plan_manager_dialog.h"
#include "app/preferences/ui/plans/reply_plan_table.h"
#include "app/shell/ui/top_bar.h"
#include "base/theming/ui/apply_theme.h"
#include "data/settings/reply_plan_store.h"
#include "dialog_driver.h"
#include "support/restyles.h"
#include "support/workstation_fixture.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QInputDialog>
#include <QListWidget>
#include <QPointer>
#include <QTableWidget>

namespace morvane {
namespace {

class DisplayPlansTest : public WorkstationTest {
protected:
    // The work must be queued first: opening the manager does not return until the dialog closes,
    // which happens once the work is done.
    void manage(std::function<void(QDialog&)> work) {
        in_next_dialog(std::move(work));
        open_plan_manager(store->plans(), app().workspace, app().plan_selector, prompts, window());
    }

    // Without a layout, the name is expected to be refused.
    static void enter_plan(QDialog& manager, const QString& button, const QString& name,
                           const QString& layout_code = {}) {
        // Up to two dialogs follow the click. The layout step is queued after the name is
        // accepted, so it finds the layout dialog as the active one. For a name that is refused no
        // second dialog comes, and a queued step would run in the wrong one.
        in_next_dialog<QInputDialog>([=](QInputDialog& input) {
            input.setTextValue(name);
            input.accept();
            if (layout_code.isEmpty())
                return;
            in_next_dialog([=](QDialog& layouts) {
                auto& combo = child<QComboBox>(layouts);
                // Picks by the layout code stored with the entry, so the shown wording may change.
                combo.setCurrentIndex(combo.findData(layout_code));
                click(layouts, "OK");
            });
        });
        click(manager, button);
    }

    QComboBox& plan_combo() { return window().top_bar().plan_combo(); }
    QStringList plan_names() {
        QStringList names;
        for (const DisplayPlan& plan : app().workspace.plans())
            names << plan.name;
        return names;
    }

    RecordedPrompts prompts;
};

TEST_F(DisplayPlansTest, NamesAreShortAndUnique) {
    launch();
    manage([](QDialog& dialog) {
        // The spaces are trimmed before counting, which leaves exactly ten characters, the most
        // allowed. The same name without spaces is then a duplicate, though its layout differs.
        // Eleven characters and a blank name both fail the length rule, before any layout is asked
        // for.
        enter_plan(dialog, "Add", " 0123456789 ", "VC2");
        enter_plan(dialog, "Add", "0123456789", "HC2");
        enter_plan(dialog, "Add", "0123456789A");
        enter_plan(dialog, "Add", "  ");
    });
    const QString invalid = "Invalid: Name is required and must be <= 10 characters.";
    EXPECT_EQ(prompts.shown, (QStringList{"Error: Name must be unique.", invalid, invalid}));
    EXPECT_EQ(plan_names(), QStringList{"0123456789"});
    // The new plan joins the built-in Single-Chart entry, which stays the selected one.
    EXPECT_EQ(plan_combo().count(), 2);
    EXPECT_EQ(plan_combo().currentText(), "Single-Chart");
}

TEST_F(DisplayPlansTest, TheChartsAreReplacedOnlyWhenTheirLayoutIsGone) {
    add_plan("HC2");
    add_plan("VC3");
    launch();
    int activations = 0;
    QObject::connect(&app().panels, &OpenPanels::opened, [&] { ++activations; });

    manage([](QDialog& dialog) {
        // The plan in use is renamed and moved but keeps its layout, so the selection follows it
        // to its new place and no chart is opened again.
        enter_plan(dialog, "Edit", "Majors", "HC2");
        click(dialog, "Down");
    });
    EXPECT_EQ(plan_names(), (QStringList{"VC3", "Majors"}));
    EXPECT_EQ(plan_combo().currentText(), "Majors");
    EXPECT_EQ(activations, 0);

    manage([](QDialog& dialog) {
        // Majors is in row 1 since the move. Giving it another layout takes away the one the open
        // charts stand on, so the selector falls to the first plan and its charts open once.
        child<QListWidget>(dialog).setCurrentRow(1);
        enter_plan(dialog, "Edit", "Majors", "HC4");
    });
    EXPECT_EQ(plan_combo().currentText(), "VC3");
    EXPECT_TRUE(wait_until([&] { return activations == 1; }));

    manage([](QDialog& dialog) {
        // There are two plans and three presses: the last finds an empty list and must do no harm.
        // Without plans the single default chart comes back.
        for (int press = 0; press < 3; ++press)
            click(dialog, "Delete");
    });
    EXPECT_EQ(plan_combo().currentText(), "Single-Chart");
    ASSERT_TRUE(wait_until([&] { return app().panels.count() == 1; }));
    EXPECT_EQ(panel(0).symbol() + panel(0).timeframe(), "XAUUSDM1");
}

class ReplyPlansTest : public testing::Test {
protected:
    void manage(std::function<void(QDialog&)> work) {
        in_next_dialog(std::move(work));
        open_reply_plan_manager(*store, selection, ThemeMode::Dark, clock, prompts, window);
    }

    void save_as(QDialog& dialog, const QString& name, const QString& button = "Create") {
        // Moves the fake clock on so that no two saves made through the form share a time.
        clock.advance(1s);
        child<QLineEdit>(dialog, "replyPlanName").setText(name);
        click(dialog, button);
    }

    static QTableWidget& table(const QDialog& dialog) { return child<QTableWidget>(dialog); }
    static QStringList listed(const QDialog& dialog) {
        QStringList names;
        for (int row = 0; row < table(dialog).rowCount(); ++row)
            names << table(dialog).item(row, 0)->text();
        return names;
    }

    // The order of these members matters: the store takes the clock and the selection takes the
    // store's state, so each has to be built before its user and outlive it.
    FakeClock clock;
    TemporaryStore store{clock};
    ReplyPlanSelection selection{store->state()};
    RecordedPrompts prompts;
    QWidget window;
};

TEST_F(ReplyPlansTest, TheActivePlanChangesOnlyBySelectingOrDeletingIt) {
    manage([&](QDialog& dialog) {
        save_as(dialog, " ");
        // Nothing is marked in the list yet, so this gives a message and no selection.
        click(dialog, "Select");
        save_as(dialog, "Gold");
        table(dialog).selectRow(0);
        click(dialog, "Select");
    });
    EXPECT_EQ(prompts.shown, (QStringList{"Name: Plan name is required.",
                                          "Select: Select a plan from the list."}));
    EXPECT_EQ(selection.active_name(), "Gold");

    QString label;
    QObject::connect(&selection, &ReplyPlanSelection::changed,
                     [&] { label = selection.active_name(); });
    // The manager opens with the active plan in its form, so Save under another name renames Gold.
    // The selection has to announce it, or a label showing the name would go stale.
    manage([&](QDialog& dialog) { save_as(dialog, "Silver", "Save"); });
    EXPECT_EQ(label, "Silver");

    manage([&](QDialog& dialog) {
        click(dialog, "Delete");
        // A new plan may be given the number of the one just deleted. A selection that still held
        // that number would make this plan active without anyone choosing it.
        save_as(dialog, "Heir to its id");
    });
    EXPECT_EQ(store->state().get_state("reply_plan_id", "absent"), "");
}

TEST_F(ReplyPlansTest, ASecondSaveUpdatesThePlanInTheFormAndNotTheMarkedOne) {
    // Saved past the dialog, so that an active plan exists before the manager opens and is the
    // marked row in it.
    selection.set_active_reply_plan(
        ReplyPlanStore(store->state()).save({}, {.name = "Active"}, clock.now()).value());
    manage([&](QDialog& dialog) {
        click(dialog, "New");
        save_as(dialog, "Draft");
        // New has emptied the form but left the mark on Active. This save has to update Draft, the
        // plan the form holds, giving two plans and not three, with the mark still on Active.
        save_as(dialog, "Final", "Save");
        EXPECT_EQ(listed(dialog), (QStringList{"Final", "Active"}));
        EXPECT_EQ(table(dialog).currentRow(), 1);

        child<QLineEdit>(dialog, "replyPlanFilter").setText("fIN");
        EXPECT_TRUE(table(dialog).isRowHidden(1));
        // The marked plan is hidden by the filter, which ignores case. Delete must not remove a
        // row the user can't see, so both remain.
        click(dialog, "Delete");
        EXPECT_EQ(listed(dialog).size(), 2);
    });
}

TEST_F(ReplyPlansTest, AStoreThatFailsChangesNothing) {
    manage([&](QDialog& dialog) {
        save_as(dialog, "Kept");
        click(dialog, "New");
        // The trigger lets reads through and fails each insert. Later it goes and the table is
        // renamed, so that reading fails as well; the two saves thus fail at different points.
        run_sql(*store, "CREATE TRIGGER full BEFORE INSERT ON kv_store "
                        "BEGIN SELECT RAISE(ABORT, 'full'); END");
        save_as(dialog, "Unwritten");
        run_sql(*store, "DROP TRIGGER full; ALTER TABLE kv_store RENAME TO away");
        save_as(dialog, "Unread");
        table(dialog).selectRow(0);
        click(dialog, "Delete");
        // The table can no longer be read, so the list shows what was there before the failure
        // instead of going empty.
        EXPECT_EQ(listed(dialog), QStringList{"Kept"});
        EXPECT_EQ(child<QLineEdit>(dialog, "replyPlanName").text(), "Kept");
    });
    EXPECT_EQ(prompts.shown,
              (QStringList{"Error: Failed to save plan.", "Error: Failed to save plan.",
                           "Error: Failed to delete plan."}));
}

// The list of plans, a table with its headers, scroll bars and viewport, was made apart and moved
// in.
TEST_F(ReplyPlansTest, ThePlanListIsStyledOnceAsTheManagerOpens) {
    // The sheet is applied before counting starts, so the application's own restyling is not
    // counted.
    apply_theme(*qApp, ThemeMode::Dark);
    test::Restyles restyles;
    ReplyPlanManagerDialog dialog(ThemeMode::Dark, *store, clock, prompts, &window);
    dialog.show();
    const auto& list = child<ReplyPlanTable>(dialog);
    QList<QWidget*> parts = list.findChildren<QWidget*>();
    // findChildren leaves out the widget it is called on, so the table is added by hand.
    parts << const_cast<ReplyPlanTable*>(&list);
    // Guards the loop below, which would pass without checking anything if the table had no parts.
    ASSERT_GT(parts.size(), 5);
    for (const QWidget* part : parts)
        EXPECT_EQ(restyles.counts[part], 1) << part->metaObject()->className();
}

TEST(ReplyPlanForm, LaterChartsFollowTheFirstUntilTheyAreSetByHand) {
    ReplyPlanForm form(ThemeMode::Dark, {{1, "Four", "HC4"}}, {"XAUUSD", "EURUSD", "BTCUSD"});
    const auto combos = child<ReplyChartRows>(form).findChildren<QComboBox*>();
    const auto choose = [&](int index, const QString& text) {
        combos.at(index)->setCurrentIndex(combos.at(index)->findText(text));
    };
    // Boxes alternate between symbol and timeframe, two to a chart: 2 is the second chart's
    // symbol, 5 the third's timeframe. These are set before the first chart, so its later change
    // to EURUSD and H4 would overwrite them if they were not remembered. The untouched boxes
    // follow: D1 for the second chart, one step above H4, and EURUSD with W1 for the fourth.
    choose(2, "BTCUSD");
    choose(5, "M30");
    choose(0, "EURUSD");
    choose(1, "H4");
    EXPECT_EQ(form.setup().charts,
              (std::vector<PlanChart>{
                  {"EURUSD", "H4"}, {"BTCUSD", "D1"}, {"EURUSD", "M30"}, {"EURUSD", "W1"}}));
}

TEST(ReplyPlanForm, ClearingBringsBackTheRowsOfAFreshForm) {
    const std::vector<DisplayPlan> plans{{1, "Four", "HC4"}, {2, "Two", "HC2"}};
    const QStringList symbols{"XAUUSD", "EURUSD"};
    const std::vector<PlanChart> fresh =
        ReplyPlanForm(ThemeMode::Dark, plans, symbols).setup().charts;
    ReplyPlanForm form(ThemeMode::Dark, plans, symbols);
    const auto set_second_symbol = [&] {
        // Looked up anew on each call, because changing the plan can replace the boxes.
        const auto combos = child<ReplyChartRows>(form).findChildren<QComboBox*>();
        combos.at(2)->setCurrentIndex(combos.at(2)->findText("EURUSD"));
    };

    form.clear(0);
    EXPECT_EQ(form.setup().charts, fresh);
    set_second_symbol();
    // Makes sure the choice really changed something; otherwise the clear below would prove
    // nothing.
    ASSERT_NE(form.setup().charts, fresh);
    form.clear(0);
    EXPECT_EQ(form.setup().charts, fresh);
    form.show_setup({.charts = {{"EURUSD", "H1"}}});
    form.clear(0);
    EXPECT_EQ(form.setup().charts, fresh);
    // Choosing another display plan changes the rows as well, and clearing has to undo that along
    // with the choice made in them.
    child<QComboBox>(form, "replyZellPlanCombo").setCurrentIndex(1);
    set_second_symbol();
    form.clear(0);
    EXPECT_EQ(form.setup().charts, fresh);
}

// Opening the manager on the active plan showed its rows by building them a second time; each list
// is styled against the whole application's sheet, and eight charts cost over 100 ms.
TEST(ReplyPlanForm, AStoredPlanIsShownInTheRowsAlreadyBuilt) {
    const std::vector<DisplayPlan> plans{{1, "Eight", "GRID4X2"}, {2, "Two", "HC2"}};
    ReplyPlanForm form(ThemeMode::Dark, plans, {"XAUUSD", "EURUSD"});
    const auto lists = [&] {
        // A QPointer turns null when its box is destroyed, so a rebuilt row is noticed even if a
        // new box lands at the old address.
        std::vector<QPointer<QComboBox>> shown;
        for (QComboBox* combo : child<ReplyChartRows>(form).findChildren<QComboBox*>())
            shown.emplace_back(combo);
        return shown;
    };
    const auto built = lists();
    // Eight charts with a symbol and a timeframe box each.
    ASSERT_EQ(built.size(), 16u);

    std::vector<PlanChart> charts;
    for (const char* tf : {"H1", "H2", "H4", "D1", "W1", "M1", "M5", "M15"})
        charts.push_back({"EURUSD", tf});
    form.show_setup({.zell_plan_id = 1, .charts = charts});
    EXPECT_EQ(lists(), built);
    EXPECT_EQ(form.setup().charts, charts);

    // Fewer charts keep the rows they still need.
    form.show_setup({.zell_plan_id = 2, .charts = {{"EURUSD", "D1"}}});
    const auto kept = lists();
    // Two charts need four boxes, and these have to be the first four of those built at the start.
    // The second chart has no stored entry, so it follows the first: EURUSD, and W1 as the step
    // after D1.
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), built.begin()));
    EXPECT_EQ(form.setup().charts, (std::vector<PlanChart>{{"EURUSD", "D1"}, {"EURUSD", "W1"}}));
}

// A part made apart and then moved into the form is styled again, with all that it holds, against
// the application's whole sheet; so is a drop-down's list, which Qt builds when the box is made
// editable and the form never shows. Together they cost the manager's opening half its time.
TEST(ReplyPlanForm, EachControlIsStyledOnceAndNoListIsBuiltUntilItOpens) {
    apply_theme(*qApp, ThemeMode::Dark);
    test::Restyles restyles;
    QWidget window;
    // The window is passed as parent at once, so the form is made in its final place and not moved
    // there later.
    ReplyPlanForm form(ThemeMode::Dark, {{1, "Eight", "GRID4X2"}}, {"XAUUSD", "EURUSD"}, &window);
    form.show_setup({.zell_plan_id = 1, .charts = {{"EURUSD", "H1"}}});
    window.show();
    // Sixteen boxes for the eight charts and one for the display plan.
    ASSERT_EQ(form.findChildren<QComboBox*>().size(), 17);
    EXPECT_EQ(restyles.most(), 1);
    EXPECT_TRUE(form.findChildren<QAbstractItemView*>().isEmpty());
    EXPECT_TRUE(form.findChildren<QCalendarWidget*>().isEmpty());
}

TEST(ReplyPlanForm, AStoredPlanOpensOnTheNearestDisplayPlan) {
    const std::vector<DisplayPlan> plans{{1, "A", "HC3"}, {2, "B", "HC2"}, {3, "C", "VC2"}};
    // The plan's number counts first: 2 gives index 1 although the layout code would point to
    // index 2. An unknown number, 9, falls back to the code. No plan here has eight charts, so the
    // last case finds nothing.
    EXPECT_EQ(matching_display_plan({.zell_plan_id = 2, .zell_layout_code = "VC2"}, plans), 1);
    EXPECT_EQ(matching_display_plan({.zell_plan_id = 9, .zell_layout_code = "VC2"}, plans), 2);
    EXPECT_EQ(matching_display_plan({.chart_count = 8}, plans), std::nullopt);

    ReplyPlanForm form(ThemeMode::Dark, plans, {"XAUUSD"});
    const ReplyStart starts[] = {{.mode = ReplyStartMode::AllData},
                                 {ReplyStartMode::DateTime, "2024-03-05 14:30"},
                                 {.mode = ReplyStartMode::MonthsBefore, .n = 6}};
    // One form shows all three starts in turn, so a date left over from the second would spoil the
    // third.
    for (const ReplyStart& start : starts) {
        // With just a chart count to go by, the first plan for two charts is taken, B and not C. A
        // symbol missing from the list is kept as stored, and the second chart follows it with H2,
        // the step after H1.
        form.show_setup({.chart_count = 2, .charts = {{"DELISTED", "H1"}}, .start = start});
        EXPECT_EQ(form.setup(), (ReplyPlanSetup{.zell_plan_id = 2,
                                                .zell_plan_name = "B",
                                                .zell_layout_code = "HC2",
                                                .chart_count = 2,
                                                .charts = {{"DELISTED", "H1"}, {"DELISTED", "H2"}},
                                                .start = start}));
    }
}

} // namespace
} // namespace morvane
