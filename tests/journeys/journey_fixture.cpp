/*
 * Works a running application window with synthetic mouse and key events, and compares the bars
 * its charts hold with those of the test's server. Mouse helpers map a position from the widget to
 * its top-level window and send the event there; typed text goes straight to the widget given.
 * Journey's methods build on these helpers and need start() first, since they reach for the window
 * and its panels. in_time turns the scheduler before each look, whereas a wait_until on its own
 * adds no such turn. A failed ASSERT leaves only the helper it stands in, so the caller goes on.
 */
#include "journeys/journey_fixture.h"

#include "app/panel/ui/loading_overlay.h"
#include "app/shell/ui/docks/edge_tab_bar.h"
#include "app/shell/ui/top_bar.h"
#include "chart/drawing_controls/widget_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cmath>

namespace morvane::test {
namespace {

constexpr QSize WINDOW_SIZE{1600, 900};
// For (150, 500) to (350, 400) the moves go to (217, 467), (283, 433) and (350, 400), so the
// release finds the pointer already at its end.
constexpr int MOVES_PER_DRAG = 3;

QWindow* window_of(const QWidget& widget) {
    return widget.window()->windowHandle();
}

QPoint in_window(const QWidget& widget, QPoint pos) {
    return widget.mapTo(widget.window(), pos);
}

QAction* action_named(const QWidget& owner, const QString& text) {
    for (QAction* action : owner.actions()) {
        if (action->text() == text)
            return action;
    }
    throw std::runtime_error("no menu entry named " + text.toStdString());
}

std::string describe(const auto& bar) {
    return testing::PrintToString(
        std::tuple(bar.time, bar.open, bar.high, bar.low, bar.close, bar.volume));
}

bool is_same_bar(const Candle& shown, const CandlePayload& served) {
    // Prices and volume may differ by rounding below 1e-7, but the time has to be equal.
    const auto same = [](double a, double b) { return std::abs(a - b) < 1e-7; };
    return shown.time == served.time && same(shown.open, served.open) &&
           same(shown.high, served.high) && same(shown.low, served.low) &&
           same(shown.close, served.close) && same(shown.volume, served.volume);
}

} // namespace

void click(QWidget& widget) {
    QCoreApplication::sendPostedEvents(); // A pending layout may still move it.
    click_at(widget, widget.rect().center());
}

QAbstractButton& button_in(const QWidget& parent, const QString& label) {
    for (QAbstractButton* button : parent.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && (button->text() == label || button->toolTip() == label))
            return *button;
    }
    throw std::runtime_error("no button named " + label.toStdString());
}

void type_over(QWidget& field, const QString& text) {
    // Selecting everything first makes the typed text replace the old one. A closing '\r' or '\t'
    // in the text is sent as that key.
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&field, text);
}

void click_at(QWidget& widget, QPoint pos, Qt::MouseButton button) {
    QTest::mouseClick(window_of(widget), button, {}, in_window(widget, pos));
}

void drag(QWidget& widget, QPoint from, QPoint to) {
    QTest::mousePress(window_of(widget), Qt::LeftButton, {}, in_window(widget, from));
    for (int move = 1; move <= MOVES_PER_DRAG; ++move)
        QTest::mouseMove(window_of(widget),
                         in_window(widget, from + (to - from) * move / MOVES_PER_DRAG));
    QTest::mouseRelease(window_of(widget), Qt::LeftButton, {}, in_window(widget, to));
}

void choose(QComboBox& combo, const QString& entry) {
    const int row = combo.findText(entry);
    ASSERT_GE(row, 0) << "no entry " << entry.toStdString();
    QAbstractItemView* list = combo.view();
    // A box takes a click that follows another closely for the same one.
    const auto opens = [&] {
        // wait_until calls this repeatedly, and a second click on an open box could close its
        // list.
        if (!list->isVisible())
            click(combo);
        return list->isVisible();
    };
    ASSERT_TRUE(wait_until(opens, PATIENCE)) << "no list with " << entry.toStdString();

    QTest::keyClick(list, Qt::Key_Home);
    // Down skips disabled entries, so the current row decides when to stop and `row` only caps the
    // presses.
    for (int step = 0; step < row && list->currentIndex().row() < row; ++step)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
}

void in_dialog(const QString& title, const std::function<void()>& open,
               const std::function<void()>& work) {
    bool has_opened = false;
    // A dialog that was open before is not the one that `open` brings up, whatever its title.
    const QWidget* earlier = QApplication::activeModalWidget();
    // It has to run before open(), which may block in the dialog's own event loop; the timer then
    // fires inside that loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // QPointer turns null if the work gets the dialog deleted, which the check after it relies
        // on.
        const QPointer dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == earlier || dialog->windowTitle() != title)
            return;
        // The work may run event loops of its own, as with a dialog inside a dialog; a running
        // timer could start it a second time.
        watch.stop();
        has_opened = true;
        // An exception must not pass through Qt's event loop.
        EXPECT_NO_THROW(work());
        if (dialog && dialog->isVisible()) {
            ADD_FAILURE() << "still open: " << title.toStdString();
            // Otherwise open() would go on blocking and the test would hang.
            dialog->reject();
        }
    });
    watch.start(1ms);
    open();
    EXPECT_TRUE(wait_until([&] { return has_opened; }, PATIENCE))
        << "no dialog " << title.toStdString();
}

bool Journey::in_time(const std::function<bool()>& condition, Millis step) {
    return wait_until(
        [&] {
            // The turn comes before the look, so even a condition that holds already costs one
            // step; a step of 0ms runs tasks with the clock at rest.
            scheduler.advance_a_turn(step);
            return condition();
        },
        PATIENCE);
}

bool Journey::all_go_live() {
    const auto is_usable = [](ChartPanel* panel) {
        // A visible overlay would catch clicks meant for the chart. With no panels all_of is true,
        // so wait for the expected count first.
        return is_live(panel) && !panel->loading_overlay().isVisible();
    };
    return in_time([&] { return std::ranges::all_of(app().panels.all(), is_usable); });
}

void Journey::start() {
    launch();
    window().resize(WINDOW_SIZE);
    activate_window();
}

void Journey::exit_by_menu() {
    choose_from_menu("File", "Exit");
    EXPECT_FALSE(window().isVisible());
}

void Journey::choose_from_menu(const QString& menu_title, const QString& entry) {
    QMenuBar& bar = *window().menuBar();
    QAction* title = action_named(bar, menu_title);
    click_at(bar, bar.actionGeometry(title).center());
    QMenu& menu = *title->menu();
    ASSERT_TRUE(menu.isVisible());
    click_at(menu, menu.actionGeometry(action_named(menu, entry)).center());
}

void Journey::pick(int slot, const QString& symbol, const QString& timeframe) {
    choose(child<QComboBox>(panel(slot), "symbolCombo"), symbol);
    choose(child<QComboBox>(panel(slot), "timeframeCombo"), timeframe);
}

QWidget& Journey::open_dock(EdgeDock key) {
    for (EdgeTabBar* tabs : window().findChildren<EdgeTabBar*>()) {
        const auto found = std::ranges::find(tabs->keys(), key);
        if (found == tabs->keys().end())
            continue;
        // A tab's index is the place of its key in keys(): the third key gives tabRect(2). A dock
        // already shown is left as it is.
        if (!window().docks().is_shown(key))
            click_at(*tabs, tabs->tabRect(static_cast<int>(found - tabs->keys().begin())).center());
        EXPECT_TRUE(window().docks().is_shown(key)) << "the tab did not open it";
        QDockWidget* dock = window().docks().dock(key);
        if (!dock || !dock->widget())
            throw std::runtime_error("the dock has no content");
        return *dock->widget();
    }
    throw std::runtime_error("no tab for the dock");
}

// There is no window manager to do it when a dialog or a list has closed.
void Journey::activate_window() {
    window().activateWindow();
    ASSERT_TRUE(wait_until([&] { return window().isActiveWindow(); }, PATIENCE));
}

bool Journey::next_minute_reaches(int slot) {
    // Strictly later than now: 125 gives (2 + 1) * 60 = 180, and so does 120.
    const EpochSeconds minute = (clock.now() / SECONDS_PER_MINUTE + 1) * SECONDS_PER_MINUTE;
    scheduler.advance(Millis(minute * 1000 - clock.now_ms()));
    return in_time([&] { return view(slot).all_candles().back().time >= minute; });
}

Candles Journey::candles(int slot) {
    const CandleSpan all = panel(slot).view() ? view(slot).all_candles() : CandleSpan();
    return {all.begin(), all.end()};
}

QStringList Journey::charts() {
    QStringList pairs;
    for (const ChartPanel* open : app().panels.all())
        pairs << open->symbol() + ' ' + open->timeframe();
    return pairs;
}

QComboBox& Journey::plan_combo() {
    return window().top_bar().plan_combo();
}

QString Journey::server_label() {
    return child<QLabel>(window(), "dataServerState").text();
}

testing::AssertionResult Journey::agrees_with_server(int slot, bool including_last) {
    const Candles shown = candles(slot);
    const std::string name = charts().at(slot).toStdString();
    if (shown.empty())
        return testing::AssertionFailure() << name << " is empty";

    const QString timeframe = panel(slot).timeframe();
    // Bars from the first one shown to now, both counted: an M5 chart from 0 at clock 905 needs
    // 905 / 300 + 1 = 4 bars.
    const auto reach = (clock.now() - shown.front().time) / timeframe_seconds(timeframe) + 1;
    const Bars served =
        server.market().newest_bars(panel(slot).symbol(), timeframe, static_cast<int>(reach));
    // `shown` has at least one bar here, so the unsigned subtraction cannot wrap.
    for (std::size_t index = 0; index < shown.size() - (including_last ? 0 : 1); ++index) {
        // at() throws if the server has fewer bars than the chart; the message may then use [].
        if (!is_same_bar(shown[index], served.at(index)))
            return testing::AssertionFailure()
                   << name << ", bar " << index + 1 << " of " << shown.size() << ", is "
                   << describe(shown[index]) << " and not " << describe(served[index]);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult Journey::holds_live_bars(int slot) {
    if (testing::AssertionResult same = agrees_with_server(slot); !same)
        return same;
    // What the chart draws: all of them, up to the server's newest.
    const CandleSpan drawn = canvas(slot).candles();
    const Bars newest =
        server.market().newest_bars(panel(slot).symbol(), panel(slot).timeframe(), 1);
    // agrees_with_server has ruled out an empty chart, so once the sizes match drawn.back()
    // exists; the order of these tests matters.
    if (drawn.size() != candles(slot).size() || newest.empty() ||
        drawn.back().time != newest.back().time)
        return testing::AssertionFailure()
               << charts().at(slot).toStdString() << " draws " << drawn.size() << " of "
               << candles(slot).size() << " bars, to "
               << (drawn.empty() ? "none" : describe(drawn.back())) << "; the server's newest is "
               << (newest.empty() ? "none" : describe(newest.back()));
    return testing::AssertionSuccess();
}

} // namespace morvane::test
