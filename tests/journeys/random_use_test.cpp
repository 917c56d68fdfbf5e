// Random input on the whole window, with a demo account selected so that the trading controls
// act, must bring no crash and no Qt warning. For a longer hunt, best under the asan preset:
//   MONKEY_SECONDS=600 MONKEY_SEED=7 build/asan/bin/journeys_tests --gtest_filter='RandomUse.*'
// A seed fixes the choices but not when the server's answers arrive, so two runs can drift apart.

#include "app/panel/ui/trade_panel.h"
#include "app/shell/ui/docks/edge_docks.h"
#include "app/shell/ui/window_commands.h"
#include "data/storage/demo_account_repository.h"
#include "monkey.h"
#include "support/qt_warnings.h"
#include "support/workstation_fixture.h"
#include "trading/accounts/ui/accounts_dock_view.h"
#include "trading/demo/demo_engine.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <iostream>

namespace morvane {
namespace {

constexpr int SHORT_RUN_GESTURES = 120;
constexpr int GESTURES_PER_WORKSPACE = 80;
constexpr Millis TIME_PER_GESTURE = 150ms;

class RandomUse : public WorkstationTest {
protected:
    // As a trader who fetched the demo accounts earlier: the account is picked in the Accounts
    // dock, the Live Trades dock is opened, and one position is bought from the trade panel, so
    // that there are trade lines to drag from the start.
    void start_trading() {
        window().docks().show_dock(EdgeDock::Accounts);
        auto* dock = window().findChild<AccountsDockView*>();
        ASSERT_TRUE(dock);
        const auto leaves = dock->leaf_items();
        const auto demo = std::ranges::find_if(
            leaves, [](QTreeWidgetItem* item) { return item->text(0).contains("1001"); });
        ASSERT_NE(demo, leaves.end());
        QTreeWidget& tree = dock->tree();
        tree.scrollToItem(*demo);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(*demo).center());
        ASSERT_TRUE(app().trade_account.selection().is_demo());

        window().docks().show_dock(EdgeDock::LiveTrades);
        ASSERT_TRUE(charts_go_live());
        QPushButton* buy = nullptr;
        for (auto* button : panel(0).trade_panel().findChildren<QPushButton*>())
            buy = button->text() == "Buy" ? button : buy;
        ASSERT_TRUE(buy);
        ASSERT_TRUE(eventually([&] { return buy->isEnabled(); }, 100ms));
        // The demo prices from live bars alone: the trader tries again until it has one.
        int tries = 0;
        ASSERT_TRUE(eventually(
            [&] {
                if (tries++ % 20 == 0)
                    buy->click();
                return !app().live_book.positions().empty();
            },
            100ms));
    }

    // The plan combo is one control among hundreds, and would seldom be hit.
    void open_next_workspace() {
        const std::vector<DisplayPlan> plans = app().workspace.plans();
        const std::size_t next = ++switches % (plans.size() + 1);
        if (next < plans.size())
            app().workspace.activate_plan(plans[next].id);
        else
            app().workspace.activate_single();
    }

    std::size_t switches = 0;
};

TEST_F(RandomUse, BringsNoCrashAndNoWarning) {
    const AllowedQtWarning no_sound_server("PulseAudioService");
    ASSERT_TRUE(succeeded(
        store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}})));
    add_plan("GRID2X2");
    add_plan("HC2", {{"EURUSD", "M1"}, {"EURUSD", "M5"}});
    const std::chrono::seconds long_run(qEnvironmentVariableIntValue("MONKEY_SECONDS"));
    const QDeadlineTimer deadline(long_run);

    int gestures = 0;
    int live_gestures = 0;
    const auto is_done = [&] {
        return HasFailure() || (gestures >= SHORT_RUN_GESTURES && deadline.hasExpired());
    };
    Monkey monkey(qEnvironmentVariableIntValue("MONKEY_SEED"), [&] {
        if (++gestures % GESTURES_PER_WORKSPACE == 0 && !QApplication::activeModalWidget())
            open_next_workspace();
        live_gestures += std::ranges::any_of(app().panels.all(), is_live);
        scheduler.advance(TIME_PER_GESTURE);
        return !is_done();
    });

    // Each time the monkey finds Exit, the program starts again on what it left behind.
    int starts = 0;
    for (; !is_done(); ++starts) {
        launch();
        // That dialog calls the real site, and can start this program a second time.
        window().commands().action(Command::Authentication)->setEnabled(false);
        if (starts == 0) {
            start_trading();
            if (HasFatalFailure())
                return;
        }
        monkey.play(window());
    }
    EXPECT_GT(live_gestures, 0);
    const auto deals = app().demo_engine->history("demo:1001");
    std::cout << (deals ? deals->size() : 0) << " demo deals, " << gestures << " gestures ("
              << live_gestures << " with a live chart), " << starts << " starts, " << switches
              << " switches, in " << monkey.visited().values().join(' ').toStdString() << '\n';
}

} // namespace
} // namespace morvane
