/*
 * Plays random input into a window from inside its own event loop. A timer step sends one queued
 * event at a time, and when the queue is empty it asks the callback whether to go on and plans the
 * next gesture. Planning draws the random choices and queues closures that hold global points,
 * while the window that receives each event is looked up only when it is sent. Mouse and wheel
 * events share the button state and modifiers, and mouse events also carry a made-up clock, so
 * events must go out in the order they were queued.
 */
#include "monkey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsView>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

namespace morvane {
namespace {

constexpr int GESTURE_GAP_MS = 1000; // Longer than any double click.
constexpr int DRAG_MOVES = 3;
constexpr int WHEEL_NOTCH = 120;

constexpr QKeyCombination KEYS[] = {Qt::Key_Escape,
                                    Qt::Key_Return,
                                    Qt::Key_Delete,
                                    Qt::Key_Backspace,
                                    Qt::Key_Tab,
                                    Qt::Key_Left,
                                    Qt::Key_Right,
                                    Qt::Key_Up,
                                    Qt::Key_Down,
                                    Qt::Key_Home,
                                    Qt::Key_End,
                                    Qt::Key_PageDown,
                                    Qt::Key_F11,
                                    Qt::Key_Space,
                                    Qt::Key_0,
                                    Qt::Key_1,
                                    Qt::Key_5,
                                    Qt::Key_9,
                                    Qt::Key_Minus,
                                    Qt::Key_Period,
                                    Qt::Key_E,
                                    Qt::Key_U,
                                    Qt::CTRL | Qt::Key_A,
                                    Qt::CTRL | Qt::Key_C,
                                    Qt::CTRL | Qt::Key_V,
                                    Qt::CTRL | Qt::Key_Y,
                                    Qt::CTRL | Qt::Key_Z};

// Picks each element with equal chance and returns a copy. The list must not be empty.
template <class List>
auto any_of(const List& list, QRandomGenerator& random) {
    return list[random.bounded(static_cast<int>(std::size(list)))];
}

template <class Widget>
QWidgetList usable(QWidget& window) {
    QWidgetList found;
    for (QWidget* widget : window.findChildren<Widget*>()) {
        // Dialogs and floating windows can be descendants of this window too; comparing window()
        // leaves their widgets out.
        if (widget->isVisible() && widget->isEnabled() && widget->window() == &window)
            found.append(widget);
    }
    return found;
}

QWidget* blocking_window() {
    // An open popup takes input even ahead of a modal dialog, so it is looked for first. The
    // result is null when neither is open.
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? popup : QApplication::activeModalWidget();
}

// Gives the class, then the object name and button text where there are any, such as
// QPushButton#ok "Save".
QString describe(const QWidget& widget) {
    const QString name = widget.objectName();
    QString text = widget.metaObject()->className();
    if (!name.isEmpty())
        text += '#' + name;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget);
        button && !button->text().isEmpty())
        text += " \"" + button->text() + '"';
    return text;
}

} // namespace

void Monkey::play(QWidget& window) {
    _main_window = &window;
    _is_leaving = false;
    QTimer::singleShot(0, this, &Monkey::_step);
    _loop.exec();
}

void Monkey::_step() {
    if (_is_leaving) {
        _leave();
        return;
    }
    // Asked for first, since an event that opens a modal dialog returns only when that closes.
    QTimer::singleShot(1, this, &Monkey::_step);
    if (!_events.empty()) {
        // Moved out and popped before the call, since the call may run a nested event loop whose
        // steps take the next events from this same queue.
        const auto send = std::move(_events.front());
        _events.pop_front();
        // Visibility is tested only between gestures, so a gesture that hides the main window
        // still sends its remaining events. The callback is not asked once the window is hidden.
        send();
    } else if (_main_window->isVisible() && _between_gestures()) {
        _plan_gesture();
    } else {
        _is_leaving = true;
    }
}

// Dismisses one window per step, a popup before the dialog beneath it, and quits the loop only
// when neither is left.
void Monkey::_leave() {
    QWidget* blocking = blocking_window();
    if (!blocking) {
        _loop.quit();
        return;
    }
    QTimer::singleShot(1, this, &Monkey::_step);
    blocking->hide();
}

bool Monkey::_plan_aimed_gesture() {
    if (!_aim || blocking_window() || !_chance(_aim_percent))
        return false;
    const std::optional<Aim> aim = _aim();
    // With no usable target this returns false, and _plan_gesture chooses at random instead.
    if (!aim || !aim->widget || !aim->widget->isVisible())
        return false;
    _window = aim->widget->window();
    _visited.insert(_window->metaObject()->className());
    _window->activateWindow();
    _modifiers = Qt::NoModifier;
    const QPoint at = aim->widget->mapToGlobal(aim->at);
    _gesture =
        QString("aimed %1 on %2").arg(aim->by.isNull() ? "click" : "drag", describe(*aim->widget));
    _events.push_back([=, this] { _send_mouse(QEvent::MouseMove, at); });
    _plan_drag(at, aim->by, Qt::LeftButton);
    return true;
}

void Monkey::_plan_gesture() {
    // The clock on mouse events is advanced by hand: after this jump, each event adds 1 ms, so
    // presses of separate gestures never pair up as a double click.
    _timestamp_ms += GESTURE_GAP_MS;
    if (_plan_aimed_gesture())
        return;
    _window = _pick_window();
    _visited.insert(_window->metaObject()->className());
    // As with a window manager, a click activates no popup and no window that takes no focus.
    if (_window->windowType() != Qt::Popup &&
        !_window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
        _window->activateWindow();
    // Each later chance applies only to what the earlier ones left: 85% no modifier, then 7.5%
    // each for Control and Shift.
    _modifiers = _chance(85)   ? Qt::NoModifier
                 : _chance(50) ? Qt::ControlModifier
                               : Qt::ShiftModifier;

    QWidget* widget = _pick_widget(*_window);
    const QPoint at = widget->mapToGlobal(_pick_point(*widget));
    const bool is_chart = qobject_cast<QGraphicsView*>(widget);
    _gesture = "random on " + describe(*widget);
    _events.push_back([=, this] { _send_mouse(QEvent::MouseMove, at); });

    const Qt::MouseButton button = _chance(88)   ? Qt::LeftButton
                                   : _chance(80) ? Qt::RightButton
                                                 : Qt::MiddleButton;
    // Of all random gestures, 15% are a key and 6.8% the wheel. The other 78.2% split by target:
    // on a chart about 43% are drags and 35% clicks, elsewhere about 6% and 72%.
    if (_chance(15)) {
        _plan_key();
    } else if (_chance(8)) {
        // The upper bound is exclusive, so this gives -8 to 8, and 0 sends a wheel event without
        // movement.
        const int notches = _random.bounded(-8, 9);
        _events.push_back([=, this] { _send_wheel(at, notches); });
    } else if (_chance(is_chart ? 55 : 8)) {
        const int reach = _chance(85) ? 150 : 1500;
        _plan_drag(at, {_random.bounded(-reach, reach), _random.bounded(-reach, reach)}, button);
    } else {
        // Two clicks in one gesture are only milliseconds apart on the made-up clock and at the
        // same point, so Qt can take them as a double click.
        for (int clicks = _chance(12) ? 2 : 1; clicks > 0; --clicks)
            _plan_drag(at, {}, button);
    }
    if (_chance(15))
        _plan_key();
}

void Monkey::_plan_drag(QPoint from, QPoint by, Qt::MouseButton button) {
    _events.push_back([=, this] { _send_mouse(QEvent::MouseButtonPress, from, button); });
    // A null `by` skips the moves and leaves a plain click.
    for (int move = 1; move <= DRAG_MOVES && !by.isNull(); ++move) {
        // Multiplying before dividing keeps rounding from adding up: for (100, -50) the offsets
        // are (33, -17), (67, -33) and (100, -50), so the last move ends where the release
        // happens.
        const QPoint to = from + by * move / DRAG_MOVES;
        _events.push_back([=, this] { _send_mouse(QEvent::MouseMove, to); });
        // A key or a second button in mid-drag is what a gesture expects least.
        if (_chance(5))
            _plan_key();
        if (_chance(2) && button == Qt::LeftButton)
            _plan_drag(to, {}, Qt::RightButton);
    }
    _events.push_back([=, this] { _send_mouse(QEvent::MouseButtonRelease, from + by, button); });
}

void Monkey::_plan_key() {
    const QKeyCombination key = any_of(KEYS, _random);
    // Printable keys have codes below Key_Escape that match their character, so Key_5 types "5"
    // and Key_E an upper-case "E". Escape and Ctrl+A carry no text.
    const bool types = key.key() < Qt::Key_Escape && !key.keyboardModifiers();
    const QString text = types ? QString(QChar(key.key())) : QString();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        _events.push_back([=, this] {
            // The receiver is looked up for press and release separately, since the press may
            // close the window.
            qt_handleKeyEvent(_receiver(), type, key.key(), key.keyboardModifiers(), text);
        });
    }
}

QWidget* Monkey::_pick_window() {
    if (QWidget* blocking = blocking_window())
        return blocking;
    QWidgetList others = _main_window->findChildren<QWidget*>();
    others.removeIf([](const QWidget* widget) {
        return !widget->isWindow() || !widget->isVisible() || widget->windowType() == Qt::ToolTip;
    });
    return !others.isEmpty() && _chance(40) ? any_of(others, _random) : _main_window;
}

// By area alone, nearly every click would land on a chart.
QWidget* Monkey::_pick_widget(QWidget& window) {
    QWidgetList choice = _chance(3)    ? usable<QMenuBar>(window)
                         : _chance(45) ? usable<QGraphicsView>(window)
                         : _chance(55) ? usable<QAbstractButton>(window)
                                       : QWidgetList();
    // Also covers a window without the chosen kind of widget. Adding the window itself, which
    // findChildren leaves out, keeps the list from being empty.
    if (choice.isEmpty())
        choice = usable<QWidget>(window) << &window;
    return any_of(choice, _random);
}

QPoint Monkey::_pick_point(QWidget& widget) {
    // Aims at the middle of a menu title, as a random point could fall on the bar's empty stretch.
    if (const auto* bar = qobject_cast<QMenuBar*>(&widget))
        return bar->actionGeometry(any_of(bar->actions(), _random)).center();
    // The minimum of 1 keeps the range valid for a widget of zero size, which gives 0.
    return {_random.bounded(std::max(1, widget.width())),
            _random.bounded(std::max(1, widget.height()))};
}

// Qt's own test helpers would run the event loop, and with it the next step, inside this one.
void Monkey::_send_mouse(QEvent::Type type, QPoint global, Qt::MouseButton button) {
    // Updated before sending, so a press includes its own button and a release no longer does.
    // With a right click during a left drag, the states run left, left and right, left, none.
    if (type != QEvent::MouseMove)
        _buttons.setFlag(button, type == QEvent::MouseButtonPress);
    QWindow* window = _receiver();
    qt_handleMouseEvent(window, window->mapFromGlobal(global), global, _buttons, button, type,
                        _modifiers, ++_timestamp_ms);
}

void Monkey::_send_wheel(QPoint global, int notches) {
    QWindow* window = _receiver();
    QWheelEvent event(window->mapFromGlobal(global), global, {}, {0, notches * WHEEL_NOTCH},
                      _buttons, _modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

// The gesture's own window may have closed, or been docked, since the gesture began.
QWindow* Monkey::_receiver() const {
    // The pointer turns null when the window is destroyed, and a docked widget may have no native
    // window of its own. In both cases the main window gets the event.
    const bool is_open = _window && _window->isVisible() && _window->windowHandle();
    return (is_open ? _window.data() : _main_window)->windowHandle();
}

} // namespace morvane
