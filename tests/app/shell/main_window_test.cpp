/*
 * Exercises the main window through the widgets a user would touch: edge tabs, docks, top bar,
 * menu commands and message boxes. The fixture registers four of the docks with factories that
 * count their calls, then shows the window. Widths and positions settle partly in Qt's event loop
 * and partly in the fake scheduler, so checks on them wait for both. The message box cases cover
 * what happens when the window or a parent dialog goes away before anyone has answered.
 */
#include "app/shell/ui/main_window.h"

#include "app/shell/ui/message_boxes.h"

#include "app/shell/ui/docks/edge_tab_bar.h"
#include "app/shell/ui/top_bar.h"
#include "base/core/files.h"
#include "base/core/trace.h"
#include "base/theming/current_theme.h"
#include "support/fake_time.h"
#include "support/sandbox.h"
#include "support/testing.h"

#include <QDialog>
#include <QDockWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

namespace morvane {
namespace {

using enum EdgeDock;

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        for (const EdgeDock key : {Symbols, Accounts, LiveTrades, Pendings}) {
            // The factory hands over a new widget; the counter shows how often contents are really
            // built.
            docks.register_dock(key, [this] {
                ++contents_built;
                return new QWidget;
            });
        }
        window.show();
    }

    EdgeTabBar& strip(const char* name) { return *window.findChild<EdgeTabBar*>(name); }
    // Clicks the middle of the tab's rectangle, so the tab bar's own mouse handling is part of
    // each case.
    static void press_tab(EdgeTabBar& tabs, int index) {
        QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(index).center());
    }
    [[nodiscard]] bool settles_at(EdgeDock key, int width) {
        // Each try moves the fake time on by 100 ms, because work handed to the scheduler does not
        // run by itself while the test waits for the layout.
        return wait_until([&] {
            scheduler.advance(100ms);
            return docks.dock(key)->width() == width;
        });
    }

    // The window is given the theme and the scheduler, so both stand before it and are destroyed
    // after it.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    CurrentTheme theme;
    MainWindow window{theme, scheduler, RELEASE_GATES};
    EdgeDocks& docks = window.docks();
    int contents_built = 0;
};

TEST_F(MainWindowTest, ACommandIsDisabledUntilBoundAndItsFailureStopsThere) {
    QStringList titles;
    for (const QAction* menu : window.menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"File", "Storage", "Help", "Setting"}));

    const std::pair<Command, QAbstractButton*> cases[] = {
        {Command::Replay, window.findChild<QPushButton*>("replyActionBtn")},
        {Command::BugReport, window.menus().help->findChild<QPushButton*>()}};
    int calls = 0;
    for (const auto& [command, button] : cases) {
        EXPECT_FALSE(button->isEnabled());
        window.commands().bind(command, [&] {
            ++calls;
            // An exception must not leave the click handler, since Qt does not support one passing
            // through its signal delivery. If it did, the second button would never be reached.
            throw std::runtime_error("broken");
        });
        button->click();
    }
    // click() does nothing on a disabled button, so two calls also prove that binding enabled both
    // commands.
    EXPECT_EQ(calls, 2);
}

TEST_F(MainWindowTest, TheTopBarGrowsWithItsContents) {
    TopBar& bar = window.top_bar();
    const QRect before = bar.geometry();
    bar.set_reply_plan_name("London open breakouts");
    EXPECT_TRUE(wait_until([&] { return bar.width() > before.width() + 50; }));
    // The right edge stays in place, so the bar grows to the left.
    EXPECT_EQ(bar.geometry().right(), before.right());
}

TEST_F(MainWindowTest, ATabTogglesItsDockAndHidesTheOthersOfItsStrip) {
    EdgeTabBar& bottom = strip("bottomEdgeDockTabBar");
    EXPECT_EQ(bottom.marked(), std::nullopt);
    // Symbols sits on the left strip and stays open through all the presses on the bottom one.
    // There, tab 0 shows LiveTrades and tab 1 replaces it with Pendings; tab 2 leaves that as it
    // is.
    press_tab(strip("leftEdgeDockTabBar"), 0);
    press_tab(bottom, 0);
    press_tab(bottom, 1);
    press_tab(bottom, 2); // Nobody has registered this dock.
    EXPECT_TRUE(docks.is_shown(Symbols));
    EXPECT_FALSE(docks.is_shown(LiveTrades));
    EXPECT_EQ(bottom.marked(), Pendings);

    press_tab(bottom, 1);
    EXPECT_EQ(bottom.marked(), std::nullopt);
    press_tab(bottom, 1);
    // Closing the dock directly, without its tab, must clear the mark as well.
    docks.dock(Pendings)->close();
    EXPECT_EQ(bottom.marked(), std::nullopt);
    // Symbols, LiveTrades and Pendings were built once each. Pendings was opened twice but kept
    // its contents, and Accounts was never opened.
    EXPECT_EQ(contents_built, 3);
}

TEST_F(MainWindowTest, TheDrawnTabIconsTakeTheColourOfTheTheme) {
    const auto head_colour = [this] {
        // Reads one pixel that the drawing covers; its colour tells whether the icon was drawn
        // again for the new theme.
        const QImage icon = strip("leftEdgeDockTabBar").tabIcon(1).pixmap(18, 18).toImage();
        return icon.pixelColor(5, 5).name();
    };
    EXPECT_EQ(head_colour(), "#ffd54a");
    theme.set_mode(ThemeMode::Light);
    EXPECT_EQ(head_colour(), "#2f3b47");
    EXPECT_FALSE(strip("bottomEdgeDockTabBar").tabIcon(1).isNull());
}

TEST_F(MainWindowTest, ADockThatGoesAwayDoesNotLeaveTheKeyboardInThePlanCombo) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    docks.show_dock(Symbols);
    docks.hide_dock(Symbols);
    // When a focused widget is hidden, Qt passes the focus on to another one, which could be the
    // plan combo. The central widget has to take it instead, both on hiding and on floating.
    EXPECT_EQ(window.focusWidget(), window.centralWidget());
    docks.show_dock(Symbols);
    docks.dock(Symbols)->setFloating(true);
    EXPECT_EQ(window.focusWidget(), window.centralWidget());
}

TEST_F(MainWindowTest, MinimisingHidesLiveTradesForGood) {
    docks.show_dock(LiveTrades);
    docks.show_dock(Accounts);
    window.showMinimized();
    window.showNormal();
    EXPECT_FALSE(docks.is_shown(LiveTrades));
    // Accounts was open as well and survives the minimising, so only LiveTrades is dropped.
    EXPECT_EQ(strip("leftEdgeDockTabBar").marked(), Accounts);
}

TEST_F(MainWindowTest, SidebarsShareTheWidthThatTheUserDraggedWithinTheWindowsLimit) {
    docks.show_dock(Symbols);
    ASSERT_TRUE(settles_at(Symbols, 360));
    // The drag asks for 700, but a docked sidebar stops at 540.
    window.resizeDocks({docks.dock(Symbols)}, {700}, Qt::Horizontal);
    ASSERT_TRUE(settles_at(Symbols, 540));

    // Accounts takes the place of Symbols on the same strip and inherits its dragged width, not
    // the default of 360.
    docks.show_dock(Accounts);
    EXPECT_TRUE(settles_at(Accounts, 540));
    EXPECT_FALSE(docks.is_shown(Symbols));

    window.resize(1000, 700);
    // The limit is 45 percent of the window's width, so 1000 leaves 450 of the 540.
    EXPECT_TRUE(settles_at(Accounts, 450));
}

TEST_F(MainWindowTest, ASidebarFloatsFreelyAndComesBackOnTheLeftWhereverItIsDropped) {
    docks.show_dock(Symbols);
    ASSERT_TRUE(settles_at(Symbols, 360));
    QDockWidget& dock = *docks.dock(Symbols);
    dock.setFloating(true);
    // A width of 800 is beyond the limit for docked sidebars, which does not hold while floating.
    dock.resize(800, 400);
    EXPECT_TRUE(settles_at(Symbols, 800));

    // The dock is assigned to the bottom area and then docked; it must move to the left and take
    // its docked width of 360 again, not the 800 it had while floating.
    window.addDockWidget(Qt::BottomDockWidgetArea, &dock);
    dock.setFloating(false);
    EXPECT_TRUE(settles_at(Symbols, 360));
    EXPECT_EQ(window.dockWidgetArea(&dock), Qt::LeftDockWidgetArea);
}

TEST_F(MainWindowTest, FullScreenAlwaysReturnsToTheMaximisedWindow) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F11);
    EXPECT_TRUE(window.isFullScreen());
    QTest::keyClick(&window, Qt::Key_F11);
    // The window was shown at normal size, yet leaving full screen maximises it. The active flag
    // belongs to the same set and is masked out, as it says nothing about size.
    EXPECT_EQ(window.windowState() & ~Qt::WindowActive, Qt::WindowMaximized);
}

TEST(DockPolicyTest, ASidebarKeepsItsMinimumInAnyWindow) {
    struct Case {
        int wanted, window, granted;
    };
    // Zero stands for no wish and gives 360. The limit is 45 percent rounded down: 1199 gives
    // 539.55, so 539, and 700 gives 315. For 600 it would be 270, but the minimum of 280 wins. A
    // window width of 0 leaves just the upper bound of 540.
    for (const Case c : {Case{0, 1400, 360},
                         {100, 1400, 280},
                         {900, 1199, 539},
                         {360, 700, 315},
                         {360, 600, 280},
                         {900, 0, 540}})
        EXPECT_EQ(sidebar_clamp_width(c.wanted, c.window), c.granted) << c.window;
    // A difference of 3 is ignored, while one of 4 is remembered as a new width.
    EXPECT_EQ(remember_sidebar_width(360, 363, 1400), std::nullopt);
    EXPECT_EQ(remember_sidebar_width(360, 364, 1400), 364);
}

TEST_F(MainWindowTest, OnceClosedItsBoxesAskNothingAndAFailureIsStillKept) {
    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
    MessageBoxes boxes(window);
    window.close();
    // A box would wait here for an answer that nobody gives.
    EXPECT_FALSE(boxes.confirm("Reset Cache", "Delete?"));
    boxes.inform("Reset Cache", "Deleted.");
    boxes.warn("Reset Cache", "Failed to reset cache:\ndisk full");
    boxes.critical("Trading", "The order was refused");
    const QString failures =
        QString::fromUtf8(read_file(diagnosis_file("failures.log")).value_or(""));
    // In a raw string \n is a backslash and a letter, which is how JSON writes the line break
    // passed to warn(). The box's title becomes the event and its text the error.
    EXPECT_TRUE(
        failures.contains(R"("event":"Reset Cache","error":"Failed to reset cache:\ndisk full")"))
        << failures.toStdString();
    EXPECT_TRUE(failures.contains(R"("event":"Trading","error":"The order was refused")"));
    // Plain information is no failure and leaves no entry.
    EXPECT_FALSE(failures.contains("Deleted."));
}

TEST_F(MainWindowTest, ABoxOverADialogThatGoesMeanwhileGoesWithIt) {
    MessageBoxes boxes(window);
    // The guarded pointer turns null once closing has deleted the dialog, which the end of the
    // case relies on.
    QPointer<QDialog> dialog = new QDialog(&window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so the case can go on to put a box over the dialog.
    dialog->open();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog.data());
    // The dialog is closed by work that ends while the box over it waits for an answer.
    QTimer::singleShot(0, dialog, [&] {
        // The timer fires inside the event loop of confirm(), so by then the box must be the
        // active modal widget.
        ASSERT_TRUE(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        dialog->close();
    });
    // A box that vanishes unanswered counts as a refusal.
    EXPECT_FALSE(boxes.confirm("Reset Cache", "Delete?"));
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace morvane
