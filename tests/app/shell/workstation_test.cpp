#include "app/panel/candle_countdown.h"
#include "app/panel/ui/pair_selectors.h"
#include "app/panel/ui/status_toast.h"
#include "app/panel/ui/trade_panel.h"
#include "app/shell/shutdown_sequence.h"
#include "app/shell/ui/docks/edge_docks.h"
#include "app/shell/ui/docks/edge_tab_bar.h"
#include "app/shell/ui/status_line.h"
#include "app/shell/ui/top_bar.h"
#include "app/shell/ui/window_commands.h"
#include "base/platform/data_folder.h"
#include "base/theming/ui/apply_theme.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/history_file_store.h"
#include "standin/market_paths.h"
#include "support/workstation_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <future>
#include <thread>

namespace morvane {
namespace {

class ShellTest : public WorkstationTest {
protected:
    QComboBox& plan_combo() { return window().top_bar().plan_combo(); }
    QString server_label() { return window().findChild<QLabel*>("dataServerState")->text(); }
};

TEST_F(ShellTest, EveryLayoutIsAnEvenGridOfItsShape) {
    // Added in the order of LAYOUTS, so the layout at position n is entry n + 1 of the combo.
    for (const PlanLayout& layout : LAYOUTS)
        add_plan(layout.code);
    launch();
    for (int index = 1; const PlanLayout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.code);
        plan_combo().setCurrentIndex(index++);
        ASSERT_TRUE(wait_until([&] { return app().panels.count() == layout.grid.slot_count(); }));
        // The panels exist before they have been laid out, so the test also waits for a real
        // width. The posted events are then delivered to let pending layout requests finish before
        // anything is measured.
        ASSERT_TRUE(wait_until([&] { return panel(0).isVisible() && panel(0).width() > 200; }));
        QCoreApplication::sendPostedEvents();

        const auto corner = [&](int slot) { return panel(slot).mapTo(&window(), QPoint()); };
        for (int slot = 1; slot < app().panels.count(); ++slot) {
            // Slots fill row by row. With 4 columns, slot 5 lies below slot 0 because 5 >= 4, and
            // to its right because 5 % 4 is 1, while slot 4 starts the second row directly below
            // slot 0.
            EXPECT_EQ(corner(slot).y() > corner(0).y(), slot >= layout.grid.cols);
            EXPECT_EQ(corner(slot).x() > corner(0).x(), slot % layout.grid.cols != 0);
            // Two pixels of play, since the width of a window need not divide evenly among the
            // columns.
            EXPECT_NEAR(panel(slot).width(), panel(0).width(), 2);
            EXPECT_NEAR(panel(slot).height(), panel(0).height(), 2);
        }
    }
}

TEST_F(ShellTest, APickThatCannotBeStoredStillLoads) {
    const auto id = add_plan("HC2");
    launch();
    ASSERT_TRUE(charts_go_live());
    // The plan is deleted while its charts are open, so storing a pick for it must fail. The next
    // line confirms this before the pick relies on it.
    ASSERT_TRUE(succeeded(store->plans().delete_plan(id)));
    ASSERT_FALSE(store->plans().set_plan_chart(id, 0, "EURUSD", "M1"));

    panel(0).pick("EURUSD");
    ASSERT_TRUE(charts_go_live());
    // EURUSD trades near 1, so a close below 10 shows that the candles of the picked pair have
    // arrived.
    EXPECT_LT(panel(0).loadable_view()->last_candle()->close, 10);
}

TEST_F(ShellTest, APlanThatIsGoneLeavesTheWorkspaceAndTheComboAsTheyWere) {
    add_plan("HC2");
    const auto gone = add_plan("HC4");
    launch();
    ASSERT_TRUE(succeeded(store->plans().delete_plan(gone)));
    const ChartPanel* before = &panel(0);

    // Entry 2 is the deleted plan, which the combo still lists because it was there at the launch.
    plan_combo().setCurrentIndex(2);
    // Compares addresses: the same panel object means that the workspace was not torn down and
    // built again.
    EXPECT_EQ(&panel(0), before);
    const auto says_so = [](QLabel* label) {
        return label->isVisible() && label->text() == "No plans.";
    };
    EXPECT_TRUE(std::ranges::any_of(window().findChildren<QLabel*>(), says_so));
    EXPECT_EQ(plan_combo().currentText(), "HC2");
    EXPECT_FALSE(window().findChild<QWidget*>("zellPlanLoadingOverlay")->isVisible());
}

TEST_F(ShellTest, FeaturesHearOfEachViewOnceAndOfTheEndWhileThePanelsAreWhole) {
    add_plan("HC2");
    launch();
    QStringList heard;
    OpenPanels& panels = app().panels;
    const auto listen = [&](auto signal, QString name) {
        // Each entry joins the name of the signal to the number of panels open at that moment,
        // which shows whether the panels were still whole when it came.
        QObject::connect(&panels, signal,
                         [&, name] { heard << name + QString::number(panels.count()); });
    };
    listen(&OpenPanels::view_attached, "view");
    listen(&OpenPanels::about_to_close, "stop");
    listen(&OpenPanels::save_wanted, "save");
    listen(&OpenPanels::closed, "closed");
    listen(&OpenPanels::opened, "opened");

    ASSERT_TRUE(charts_go_live());
    // Loads the first chart again on the view it already has, so this adds no entry to the list.
    app().loading.on_load_data(0);
    ASSERT_TRUE(charts_go_live());
    plan_combo().setCurrentIndex(0);
    ASSERT_TRUE(wait_until([&] { return panels.count() == 1; }));
    window().close();
    // Ended here while the list still exists, because the connected lambdas write to it. Ending
    // the program after the window has closed must not announce the end a second time.
    workstation.reset();
    // Two views attach; the switch then stops and saves while both panels are there, closes them
    // and opens one. The single panel is closed before it gets a view, so no view1 appears.
    EXPECT_EQ(heard.join(' '), "view2 view2 stop2 save2 closed0 opened1 stop1 save1 closed0");
}

// At each turn of the event loop, from the one that asks for the eight charts, how many panels are
// on screen; at the third the two charts are asked for.
TEST_F(ShellTest, ASwitchBuildsAPanelATurnAndOneAskedMidwayEndsWithExactlyItsPanels) {
    const auto eight = add_plan("GRID4X2", {{"EURUSD", "M5"}, {"BTCUSD", "D1"}});
    const auto two = add_plan("HC2", {{"GBPUSD", "H1"}, {"XAUUSD", "M15"}});
    launch();
    ASSERT_TRUE(charts_go_live());
    // Counts the visible panels beneath the window, including old ones that have been replaced but
    // not yet deleted.
    const auto on_screen = [&] {
        return std::ranges::count_if(window().findChildren<ChartPanel*>(),
                                     [](ChartPanel* panel) { return panel->isVisible(); });
    };

    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "interrupted" : "whole");
        plan_combo().setCurrentIndex(0);
        ASSERT_TRUE(charts_go_live());
        std::vector<qsizetype> seen;
        QTimer beat;
        // A timer with no interval fires about once for each turn of the event loop.
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            seen.push_back(on_screen());
            // The first tick records the single chart and then asks for the eight. The interrupted
            // run asks for the two when three panels are in sight, and the check of the active
            // plan keeps it from asking again.
            if (seen.size() == 1)
                app().workspace.activate_plan(eight);
            else if (interrupted && seen.back() == 3 && app().workspace.active_plan_id() == eight)
                app().workspace.activate_plan(two);
        });
        beat.start();
        ASSERT_TRUE(eventually([&] { return seen.size() > 40 && app().panels.count() > 1; }));
        beat.stop();

        // The counts are signed, so the old panels may vanish several at a time, which gives a
        // negative step, but no turn may add more than one.
        for (std::size_t turn = 1; turn < seen.size(); ++turn)
            EXPECT_LE(seen[turn] - seen[turn - 1], 1) << "turn " << turn;
        const std::vector<ChartPanel*> open = app().panels.all();
        EXPECT_EQ(app().workspace.active_plan_id(), interrupted ? two : eight);
        EXPECT_EQ(plan_combo().currentText(), interrupted ? "HC2" : "GRID4X2");
        ASSERT_EQ(open.size(), interrupted ? 2u : 8u);
        // The first symbol and the second timeframe differ between the two plans, so a panel left
        // over from the other plan would show here.
        EXPECT_EQ(open[0]->symbol(), interrupted ? "GBPUSD" : "EURUSD");
        EXPECT_EQ(open[1]->timeframe(), interrupted ? "M15" : "D1");
        EXPECT_TRUE(charts_go_live());
        const auto count = static_cast<qsizetype>(open.size());
        EXPECT_EQ(on_screen(), count);
        // Replaced panels may be deleted some turns after they are hidden, so their number is
        // waited for and not checked at once.
        EXPECT_TRUE(
            eventually([&] { return window().findChildren<ChartPanel*>().size() == count; }));
        EXPECT_FALSE(window().findChild<QWidget*>("zellPlanLoadingOverlay")->isVisible());
    }
}

TEST_F(ShellTest, SwitchingAndClosingDuringLoadsLeavesNothingBehind) {
    add_plan("GRID4X2", {{"EURUSD", "M5"}, {"BTCUSD", "D1"}, {"GBPUSD", "H1"}});
    // A history request that stalls keeps a load under way while the plans are switched.
    server.faults().add("/api/proxy/history", standin::fault::Stall{}, 1);
    launch();
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(eventually([&] { return app().panels.view_at(0); }));
        // The rounds choose 0, 1, 0, 1, 0, 1 and so end on the plan with eight charts, the number
        // of panels expected below.
        plan_combo().setCurrentIndex(round % 2);
    }
    // Some connection must be open first, or finding none after the close would prove nothing.
    ASSERT_TRUE(eventually([&] { return server.server().open_sockets() > 0; }));
    EXPECT_TRUE(eventually([&] { return window().findChildren<ChartPanel*>().size() == 8; }));

    window().close();
    // Gives a timer that outlived the window the chance to fire and connect again before the
    // sockets are counted.
    scheduler.advance(1min);
    EXPECT_TRUE(eventually([&] { return server.server().open_sockets() == 0; }));
}

// The days that the history store has queued while the disk is busy, and the drawings, are all
// written before the program ends, and meanwhile the event loop keeps turning.
TEST_F(ShellTest, ClosingWaitsForTheQueuedWritesWithoutHoldingTheEventLoop) {
    launch();
    ASSERT_TRUE(charts_go_live());
    constexpr EpochSeconds first_day = 1'767'571'200;
    const PairKey pair{"GBPUSD", "H1"};
    const auto day_of_hours = [](EpochSeconds day) {
        Bars bars;
        // Hourly steps from the start of the day up to, but not including, the next one give 24
        // bars, the count that is read back at the end.
        for (EpochSeconds time = day; time < day + SECONDS_PER_DAY; time += SECONDS_PER_HOUR)
            bars.push_back({time - 2 * SECONDS_PER_HOUR, time, 1.25, 2.0, 1.0, 1.5, 10.0});
        return bars;
    };
    // The store's thread is held, as by a slow disk, with the days queued behind it.
    std::promise<void> disk;
    HistoryFileStore& days = *app().loading.history_store();
    days.queue_clear_history_cache([busy = disk.get_future().share()](auto) { busy.wait(); });
    for (int day = 0; day < 3; ++day)
        days.queue_complete_day(pair, first_day + day * SECONDS_PER_DAY,
                                day_of_hours(first_day + day * SECONDS_PER_DAY));
    const drawings::DrawingShape drawn{
        .id = "kept", .kind = drawings::ShapeKind::HLine, .geometry = drawings::AtPrice{1.2}};
    app().chart_sync.persistence().owned().persist_owned_drawings(0, "GBPUSD", {drawn});

    // The disk is freed from a second thread, because this one has to keep turning the event loop.
    // The hold of 600 ms is twice the 300 ms allowed for a turn, so a close that blocked on the
    // disk would exceed the limit.
    std::thread slow_disk([&disk] {
        std::this_thread::sleep_for(600ms);
        disk.set_value();
    });
    QElapsedTimer turn;
    qint64 longest_turn = 0;
    bool is_hidden_meanwhile = false;
    QTimer beat;
    // The gap between two beats is the length of a turn. The flag is set if a beat falls while the
    // shutdown runs and the window is already out of sight.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest_turn = std::max(longest_turn, turn.restart());
        is_hidden_meanwhile |= app().shutdown.is_running() && !window().isVisible();
    });
    beat.start(5);
    turn.start();
    window().close();
    // No beat comes while close itself is running, so that span is measured by hand.
    longest_turn = std::max(longest_turn, turn.restart());
    EXPECT_TRUE(wait_until([&] { return !app().shutdown.is_running(); }));
    // Joined before the promise, which the thread refers to, goes out of scope.
    slow_disk.join();
    beat.stop();
    EXPECT_LT(longest_turn, 300);
    EXPECT_TRUE(is_hidden_meanwhile);

    // Written once the shutdown has ended, before the program would exit.
    const auto read_again = HistoryFileStore::open(store->db_path(), data_path("cache/hist"));
    // A second store opened on the same files reads what has really reached the disk, not what the
    // first one may hold in memory.
    ASSERT_TRUE(succeeded(read_again));
    for (int day = 0; day < 3; ++day) {
        const EpochSeconds day_start = first_day + day * SECONDS_PER_DAY;
        EXPECT_EQ((*read_again)->load_day_if_complete(pair, day_start).value().size(), 24) << day;
    }
    launch();
    const drawings::ShapeList kept =
        app().chart_sync.persistence().owned().load_owned_drawings("GBPUSD").list(0);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.front().id, "kept");
}

// The store's thread is held while the window closes, and lets go in the first stage: the reset's
// count, or its deletion already agreed to, answers before the loading stops, and asks nothing over
// the hidden window.
TEST_F(ShellTest, AResetAnsweringWhileTheWindowClosesAsksNothing) {
    // In the first run the count is still waiting when the window closes, in the second the
    // deletion that has been agreed to.
    for (const bool is_agreed : {false, true}) {
        SCOPED_TRACE(is_agreed ? "the deletion answers" : "the count answers");
        launch();
        ASSERT_TRUE(charts_go_live());
        HistoryFileStore& days = *app().loading.history_store();
        std::promise<void> disk;
        // A promise hands out its future only once, so it is taken here as a shared one and copied
        // into the callback that waits on the store's thread.
        const auto hold_disk = [&days, busy = disk.get_future().share()] {
            days.queue_clear_history_cache([busy](auto) { busy.wait(); });
        };
        int questions = 0;
        QStringList asked_while_closing;
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // A box that appears during the shutdown is what the test must not find. It is noted
            // and answered with No, so that it cannot keep the shutdown waiting.
            if (app().shutdown.is_running()) {
                asked_while_closing << box->text();
                box->done(QMessageBox::No);
                return;
            }
            ++questions;
            hold_disk(); // before the deletion that the answer queues
            box->done(QMessageBox::Yes);
        });
        boxes.start(5);
        // Held before the command, the count cannot answer and no question comes, so the wait
        // below expects 0. In the other run the hold follows the question, and 1 is expected.
        if (!is_agreed)
            hold_disk();
        window().commands().action(Command::ResetCache)->trigger();
        ASSERT_TRUE(wait_until([&] { return questions == int(is_agreed); }));

        // Atomic, because the answer may be set on the store's thread while the shutdown reads it.
        std::atomic<bool> has_answered = false;
        int turns_after = 0;
        // Frees the store's thread. The count queued in the Charts stage runs behind the work of
        // the reset, so its answer shows that the reset has had its own.
        app().shutdown.add(ShutdownStage::TradeConnection, [&disk] { disk.set_value(); });
        app().shutdown.add(ShutdownStage::Charts, [&] {
            days.queue_count_history_cache_records([&](auto) { has_answered = true; });
        });
        // Turns are counted only after that answer, and the step ends at the third check. This
        // leaves the event loop time to bring up a question, if one were asked.
        app().shutdown.add(ShutdownStage::Feeds,
                           WaitingStep{.is_done = [&] { return has_answered && ++turns_after > 2; },
                                       .end = [](Millis) {},
                                       .limit = 5s});
        EXPECT_TRUE(close_window());
        // Shows that the wait ended through the answer and not through its limit of 5 seconds.
        EXPECT_TRUE(has_answered);
        EXPECT_EQ(asked_while_closing, QStringList());
    }
}

TEST_F(ShellTest, ChoosingAnotherServerMovesTheCatalogTheHistoryAndTheStreams) {
    // A second server on the same clock, so that both agree on the time.
    standin::StandIn other({}, &clock);
    ASSERT_TRUE(succeeded(other.start()));
    launch();
    ASSERT_TRUE(charts_go_live());

    app().servers.add_local_server(*make_server("Other", other.base_url()));
    app().servers.select_manual(other.base_url());
    EXPECT_EQ(server_label(), "connecting");
    // The catalog and the history must have been asked for at the new server. Both streams must be
    // open there too, with none left at the old one.
    EXPECT_TRUE(eventually([&] {
        return other.server().request_count(standin::CATALOG_PATH) > 0 &&
               other.server().request_count("/api/proxy/history") > 0 &&
               other.server().open_sockets() == 2 && server.server().open_sockets() == 0;
    }));
    EXPECT_TRUE(charts_go_live());
    // The second server is local to this test, so the program connected to it has to end before it
    // does.
    workstation.reset();
}

TEST_F(ShellTest, TheCountdownRunsOnTheServersClockAndARepeatedRecordDoesNotSetItBack) {
    launch();
    ASSERT_TRUE(charts_go_live());
    ASSERT_TRUE(close_window()); // Only the reports below reach the panel.
    app().workspace.activate_single();
    // Whole-number division rounds down to the start of the minute: 125 / 60 * 60 gives 120.
    const EpochSeconds open = clock.now() / 60 * 60;
    panel(0).countdown().seed("M1", {.time = open});

    const StorageTime record{.utc_time_msc = (open + 10) * 1000};
    app().control.apply_report({.storage_time = record});
    scheduler.advance(20s);
    // This report brings a catalog and no new time, so it must not set the clock back to the
    // earlier record.
    app().control.apply_report({.catalog = CatalogState{"7", 10}});
    scheduler.advance(1500ms);
    // The record puts the server 10 seconds into the minute, and 20 and 1.5 more make 31.5, which
    // leaves 28.5 of 60; either rounding is accepted. A clock set back to the record would leave
    // about 48.
    EXPECT_THAT(panel(0).countdown().short_text().toStdString(), testing::AnyOf("00:28", "00:29"));
}

TEST_F(ShellTest, AMessageBecomesAToastOnTheChartInUse) {
    add_plan("HC3");
    launch();
    // The focus given below takes effect only in an active window, and it decides which chart is
    // in use.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    window().statusBar()->showMessage("Saved");
    // The message is moved by scheduled work. Once that has run, the toast has it and the status
    // bar is empty again.
    scheduler.run_due();
    EXPECT_EQ(panel(0).toast().message(), "Saved");
    EXPECT_EQ(window().statusBar()->currentMessage(), "");

    // Focus inside the third panel makes it the chart in use, so the error goes there. The toast
    // after it names chart 1 and appears there regardless of the focus.
    panel(2).findChild<PairSelectors*>()->findChild<QComboBox*>()->setFocus();
    app().status.show_error("Position not found");
    app().status.show_chart_panel_toast("Closed", StatusKind::Success, 3s, 1);
    EXPECT_EQ(panel(2).toast().message(), "Position not found");
    EXPECT_EQ(panel(2).toast().kind(), ToastKind::Error);
    EXPECT_EQ(panel(1).toast().message(), "Closed");
}

// The window keeps a shortcut to each trade table that the bar does not show; each opens its dock.
TEST_F(ShellTest, TheHiddenShortcutsOpenLiveTradesAndTradeHistory) {
    add_plan("HC1");
    launch();
    for (const auto& [command, dock] : {std::pair{Command::LiveTrades, EdgeDock::LiveTrades},
                                        std::pair{Command::TradeHistory, EdgeDock::TradeHistory}}) {
        window().commands().action(command)->trigger();
        EXPECT_TRUE(window().docks().is_shown(dock))
            << window().commands().action(command)->text().toStdString();
    }
    // The two share the bottom strip, so the later one hides the first.
    EXPECT_FALSE(window().docks().is_shown(EdgeDock::LiveTrades));
}

// Of the docks, those in sight restyle with the switch and the others when they are next shown.
TEST_F(ShellTest, AWindowSwitchedToAThemeLooksAsOneStartedInIt) {
    const auto looks = [&] {
        // Away from the rows, which would show the pointer's hover.
        QTest::mouseMove(&window(), QPoint(window().width() - 2, window().height() - 2));
        // The name goes along with the picture so that a failure can say which part differs.
        std::vector<std::pair<QString, QImage>> parts;
        const auto add = [&](QWidget& part) {
            parts.emplace_back(part.objectName(), part.grab().toImage());
        };
        for (const EdgeDock key : {EdgeDock::Symbols, EdgeDock::Pendings, EdgeDock::LiveTrades,
                                   EdgeDock::TradeHistory, EdgeDock::Accounts}) {
            window().docks().show_dock(key);
            QCoreApplication::sendPostedEvents();
            // A start lays the docks out as the one before left them: each is seen at one size.
            QDockWidget& dock = *window().docks().dock(key);
            // A paint gives the widgets of the window that have not taken their size yet theirs,
            // and the dock then lays out what it holds at the size below, whatever painted before.
            dock.widget()->grab();
            dock.widget()->resize(360, 300);
            parts.emplace_back(dock.objectName(), dock.widget()->grab().toImage());
        }
        add(window().top_bar());
        for (EdgeTabBar* tabs : window().findChildren<EdgeTabBar*>())
            add(*tabs);
        return parts;
    };
    const auto switched_to = [&](ThemeMode mode) {
        app().theme.set_mode(mode);
        // The pictures must wait for the end of the switch, or they would show a mixture of both
        // themes.
        EXPECT_TRUE(wait_until([] { return !theme_switch_in_progress(); }));
        return looks();
    };
    const auto expect_same = [](const auto& switched, const auto& started) {
        ASSERT_EQ(switched.size(), started.size());
        // Compared pixel by pixel, so a single colour left over from the other theme is enough to
        // fail.
        for (std::size_t i = 0; i < switched.size(); ++i)
            EXPECT_EQ(switched[i].second, started[i].second) << qPrintable(switched[i].first);
    };

    launch();
    ASSERT_TRUE(charts_go_live());
    // Dark is started and light switched to, then light is started and dark switched to. Each
    // switched look is compared with the started one, which covers both directions.
    const auto started_dark = looks();
    const auto switched_light = switched_to(ThemeMode::Light);
    launch();
    ASSERT_TRUE(charts_go_live());
    // The second launch must have taken up the stored light theme, or the comparison would be
    // between the wrong looks.
    ASSERT_EQ(app().theme.mode(), ThemeMode::Light);
    expect_same(switched_light, looks());
    expect_same(switched_to(ThemeMode::Dark), started_dark);
}

// Each command of the window is bound by the feature behind it. Those of linked accounts stay off
// while the release switch keeps such accounts off.
TEST_F(ShellTest, EveryCommandIsBoundByItsFeature) {
    launch();
    const QList<const QAction*> gated{window().commands().action(Command::RemoteAccounts),
                                      window().commands().action(Command::BrokerAccounts)};
    const QList<QAction*> commands = window().commands().findChildren<QAction*>();
    // Makes sure that there are commands besides the gated ones, without which the loop could pass
    // having shown nothing of those that should be on.
    ASSERT_GT(commands.size(), gated.size());
    for (const QAction* command : commands)
        EXPECT_EQ(command->isEnabled(), !gated.contains(command)) << command->text().toStdString();
}

// Buy, Sell, Magic and Parallel act on every chart while the chosen account can trade, on the
// charts of a plan opened later too.
TEST_F(ShellTest, TheTradeControlsOfEveryChartFollowWhetherTheAccountCanTrade) {
    // The demo account has to be in the cache before it can be chosen.
    ASSERT_TRUE(succeeded(
        store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}})));
    const std::int64_t grid = add_plan("GRID2X2");
    launch();
    // Names the first control found in the wrong state and its chart, so that a failure says more
    // than false.
    const auto controls_act = [&](bool wanted) -> testing::AssertionResult {
        for (ChartPanel* panel : app().panels.all()) {
            TradePanel& trade = panel->trade_panel();
            for (const QAbstractButton* button : trade.findChildren<QAbstractButton*>()) {
                // A control may carry its name as text or, when it shows only an icon, as its
                // tooltip. Joining the two matches either, as long as the other is empty.
                const QString name = button->text() + button->toolTip();
                const bool is_control =
                    QStringList{"Buy", "Sell", "Magic", "Parallel"}.contains(name);
                if (is_control && button->isEnabled() != wanted)
                    return testing::AssertionFailure()
                           << name.toStdString() << " of chart " << panel->chart_id()
                           << (wanted ? " is off" : " is on");
            }
        }
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(controls_act(false));

    app().trade_account.select_demo("1001");
    EXPECT_TRUE(eventually([&] { return static_cast<bool>(controls_act(true)); }))
        << controls_act(true).message();
    app().workspace.activate_plan(grid);
    ASSERT_TRUE(eventually([&] { return app().panels.all().size() == 4; }));
    // Checked without a further wait: panels opened after the account was chosen must start with
    // their controls on, not pick them up at the next change of account.
    EXPECT_TRUE(controls_act(true));

    app().trade_account.select_morvane();
    EXPECT_TRUE(eventually([&] { return static_cast<bool>(controls_act(false)); }))
        << controls_act(false).message();
}

} // namespace
} // namespace morvane
