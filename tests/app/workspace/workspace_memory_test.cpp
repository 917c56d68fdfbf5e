/*
 * Checks how the last workspace is rebuilt from stored plans, charts and settings, and how it is
 * remembered while in use. Values that are blank, unknown or out of range fall back to a default
 * rather than fail. What is remembered must be readable at once, even if the database is busy, and
 * must still be there when the store is opened again.
 */
#include "app/workspace/workspace_memory.h"

#include "app/workspace/reply_plan_selection.h"
#include "support/fake_time.h"
#include "support/held_database.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane {
namespace {

// The space and small letters are deliberate input: a panel filled from this list must show
// XAUUSD.
const QStringList OFFERED{" xauusd", "EURUSD"};

class WorkspaceMemoryTest : public testing::Test {
protected:
    // A failed assertion returns from this helper only; the test itself goes on.
    void set_state(const QString& key, const QString& value) {
        ASSERT_TRUE(succeeded(store->state().set_state(key, value)));
    }

    // Order matters: the store is built on the clock and the memory on the store, and they are
    // destroyed in reverse.
    FakeClock clock;
    TemporaryStore store{clock};
    WorkspaceMemory memory{*store};
};

TEST_F(WorkspaceMemoryTest, FillsAPlanFromItsSavedChartsAndTheFirstOfferedSymbol) {
    const auto id = store->plans().create_plan("Six", " grid3x2").value();
    ASSERT_TRUE(succeeded(store->plans().set_plan_chart(id, 1, " eurusd ", "h1")));
    // The grid has panels 0 to 5, so this chart has no place and must be passed over.
    ASSERT_TRUE(succeeded(store->plans().set_plan_chart(id, 7, "BTCUSD", "D1")));
    set_state("sync_tools_enabled:1", " Disabled");
    // Only a value that reads as disabled turns sharing off; other text leaves it on, as panel 5
    // shows.
    set_state("sync_tools_enabled:5", "anything");

    const auto workspace = memory.last_workspace(OFFERED);

    // The name gives columns before rows: 3x2 is two rows of three.
    EXPECT_EQ(workspace.grid, (LayoutGrid{.rows = 2, .cols = 3}));
    ASSERT_EQ(workspace.panels.size(), 6U);
    EXPECT_EQ(workspace.panels[1], (PanelWorkspaceSpec{1, "EURUSD", "H1", false}));
    EXPECT_EQ(workspace.panels[5], (PanelWorkspaceSpec{5, "XAUUSD", "M1", true}));
}

TEST_F(WorkspaceMemoryTest, FallsBackWhenWhatWasOpenIsGone) {
    set_state("mode", "plan");
    set_state("single_symbol", "BTCUSD");
    // The plan mode has no plan to open, and the blank symbol counts as no offer, so a single
    // XAUUSD chart remains.
    const auto without_plans = memory.last_workspace({" "});
    EXPECT_EQ(without_plans.mode(), WorkspaceMode::Single);
    EXPECT_EQ(without_plans.panels.at(0), (PanelWorkspaceSpec{0, "XAUUSD", "M1", true}));

    const auto first = store->plans().create_plan("Unknown layout", "HC9").value();
    ASSERT_TRUE(succeeded(store->plans().create_plan("Two", "HC2")));
    // None of these ids names a plan, so the first one opens. The unknown mode doesn't prevent
    // that, and the unknown layout gives one panel.
    for (const char* last_id : {"", "two", "999"}) {
        set_state("mode", "nonsense");
        set_state("last_plan_id", last_id);
        const auto workspace = memory.last_workspace(OFFERED);
        EXPECT_EQ(workspace.active_plan_id, first) << last_id;
        EXPECT_EQ(workspace.panels.size(), 1U);
    }
}

TEST_F(WorkspaceMemoryTest, ReopensWhatWasOpenLastAndKeepsTheSingleChartApartFromPlans) {
    ASSERT_TRUE(succeeded(store->plans().create_plan("Two", "HC2")));
    const auto id = store->plans().create_plan("Stack", "VC2").value();

    memory.remember_activation(memory.single_workspace({}, OFFERED));
    // No plan id means the single chart.
    memory.remember_chart(std::nullopt, {0, "GBPUSD", "H4", true});
    memory.remember_sync_tools({0, "GBPUSD", "H4", false});
    EXPECT_THAT(memory.last_workspace(OFFERED).panels,
                testing::ElementsAre(PanelWorkspaceSpec{0, "GBPUSD", "H4", false}));

    // The plan created last is at the back, here the stack.
    memory.remember_activation(memory.plan_workspace(memory.plans().back(), OFFERED));
    memory.remember_chart(id, {1, "USDJPY", "M5", true});
    const auto reopened = memory.last_workspace(OFFERED);
    EXPECT_EQ(reopened.active_plan_id, id);
    EXPECT_EQ(reopened.panels.at(1), (PanelWorkspaceSpec{1, "USDJPY", "M5", true}));
    // The change made in the plan has left the single chart alone.
    EXPECT_EQ(memory.single_chart(), (PlanChart{"GBPUSD", "H4"}));
}

// A chart left as the plan first showed it is kept as it was shown, not as the offered symbols
// would fill it later.
TEST_F(WorkspaceMemoryTest, APlanReopensWithTheChartsItShowedThoughTheOfferedSymbolsChanged) {
    const auto id = store->plans().create_plan("Two", "HC2").value();
    // Activation stores the charts as they were just filled, XAUUSD in both panels. Without that,
    // panel 0 would be filled with GBPUSD below.
    memory.remember_activation(memory.last_workspace(OFFERED));
    memory.remember_chart(id, {1, "EURUSD", "M5", true});

    EXPECT_THAT(memory.last_workspace({"GBPUSD"}).panels,
                testing::ElementsAre(PanelWorkspaceSpec{0, "XAUUSD", "M1", true},
                                     PanelWorkspaceSpec{1, "EURUSD", "M5", true}));
}

// A switch and a chart's change are remembered while another connection writes to the store: the
// window must not wait for it, and what it reads next, and after a restart, is what it remembered.
TEST_F(WorkspaceMemoryTest, RemembersASwitchAndAChangeWithoutWaitingForABusyStore) {
    const auto id = store->plans().create_plan("Two", "HC2").value();
    // A second connection to the same file is needed, since the lock must come from outside the
    // store's own.
    const auto other = Database::open(store->db_path()).value();
    std::optional<HeldDatabase> held(std::in_place, *other);
    memory.remember_activation(memory.plan_workspace(memory.plans().back(), OFFERED));
    // The false has no effect on sharing, which remember_chart doesn't save; only
    // remember_sync_tools does. Hence the true expected below.
    memory.remember_chart(id, {1, "USDJPY", "M5", false});
    const auto remembered = memory.last_workspace(OFFERED);
    // Read before release, so the answer must have come without the write. Release reports whether
    // the lock was still held until now.
    EXPECT_TRUE(held->release()) << "the window waited for the store";
    held.reset();
    EXPECT_THAT(remembered.panels,
                testing::ElementsAre(PanelWorkspaceSpec{0, "XAUUSD", "M1", true},
                                     PanelWorkspaceSpec{1, "USDJPY", "M5", true}));

    // Taken before close(), as the path is needed to open the file again.
    const QString path = store->db_path();
    store->close();
    FakeClock later;
    SecretProtector secrets{SecretKey::generate()};
    const auto restarted = CandleStore::open(path, later, secrets).value();
    // Another symbol is offered, so a panel that had not been stored would show GBPUSD.
    EXPECT_EQ(WorkspaceMemory(*restarted).last_workspace({"GBPUSD"}).panels, remembered.panels);
    // Looks at the row itself: panel 1 is chart 2.
    EXPECT_EQ(restarted->database().read([](Sql& sql) {
        return sql.row("SELECT tf FROM charts WHERE chart_id = 2", text_column);
    }),
              "M5");
}

TEST_F(WorkspaceMemoryTest, NamesTheSelectedReplayPlanWhileItIsStored) {
    // The number and the entry with a textual id must be passed over without hiding the third,
    // whose id "4" matches the number 4.
    ASSERT_TRUE(succeeded(store->state().set_kv(
        "reply_plans", R"([7, {"id": "x"}, {"id": "4", "name": " London open breakouts "}])")));
    ReplyPlanSelection(store->state()).set_active_reply_plan(4);

    // A new object, so the selection must come from the store.
    ReplyPlanSelection restored(store->state());
    EXPECT_EQ(restored.active_name(), "London open breakouts");
    // The name has 21 characters and is cut to 17 plus three dots; the one below has exactly 20
    // and stays whole.
    EXPECT_EQ(format_reply_plan_label(restored.active_name()), "London open break...");
    EXPECT_EQ(format_reply_plan_label("London open breakout"), "London open breakout");

    // No stored plan has this id, so there is no name to show.
    restored.set_active_reply_plan(5);
    EXPECT_EQ(restored.active_name(), "");
    restored.set_active_reply_plan(std::nullopt);
    EXPECT_EQ(restored.active_name(), "");
}

} // namespace
} // namespace morvane
