/*
 * Filters the events of the plot, its viewport and its window, and offers them to the handlers in
 * a fixed order. Mouse events are taken from the viewport and keys from the plot, while clicks
 * come back from the scene as a signal. What a handler takes is accepted and goes no further; a
 * press that none takes goes on to the scene. When the window is minimized or loses activation the
 * handlers are interrupted, and they are resumed once it is active again.
 */
#include "chart/view/ui/input_dispatcher.h"

#include "chart/canvas/ui/chart_canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace morvane {
namespace {

// The viewport position is passed on as the scene position, so the handlers rely on the two
// coordinate systems being the same.
PointerEvent pointer_event(const QEvent& event) {
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    return {mouse.position().toPoint(), mouse.button(), mouse.buttons(), mouse.modifiers(),
            event.type() == QEvent::MouseButtonDblClick};
}

} // namespace

template <class Event>
bool InputDispatcher::_offer(bool (InputHandler::*handle)(const Event&), const Event& event) {
    // Stops at the first handler that returns true, and those after it do not hear of the event. A
    // handler that merely watches must therefore return false.
    return std::ranges::any_of(_order,
                               [&](InputHandler* handler) { return (handler->*handle)(event); });
}

InputDispatcher::InputDispatcher(ChartCanvas& canvas, Scheduler& scheduler,
                                 std::vector<InputHandler*> order)
    : _canvas(canvas), _order(std::move(order)), _resume_timer(scheduler) {
    canvas.plot().installEventFilter(this);
    canvas.plot().viewport()->installEventFilter(this);
    connect(&canvas.plot().plot_scene(), &plot::PlotScene::clicked, this,
            [this](const plot::ClickEvent& click) {
                _offer(&InputHandler::click,
                       PointerEvent{
                           click.scene_pos, click.button, {}, click.modifiers, click.double_click});
            });
}

bool InputDispatcher::eventFilter(QObject* watched, QEvent* event) {
    // Not an alternative to the checks below: a plot without a parent is its own window, and its
    // events then need both.
    if (watched == _window)
        _window_event(*event);

    const bool consumed = (watched == _canvas.plot().viewport() && _viewport_event(*event)) ||
                          (watched == &_canvas.plot() && _plot_event(*event));
    if (consumed)
        event->accept();
    return consumed;
}

bool InputDispatcher::_viewport_event(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    // Qt sends this in place of the second press of a double click, so without it that press would
    // be lost to the handlers.
    case QEvent::MouseButtonDblClick:
        return _press(pointer_event(event));
    case QEvent::MouseMove:
        return _offer(&InputHandler::move, pointer_event(event));
    case QEvent::MouseButtonRelease:
        return _release(pointer_event(event));
    case QEvent::ContextMenu:
        _context_menu(static_cast<const QContextMenuEvent&>(event).pos());
        // Consumed even if no handler opened a menu.
        return true;
    default:
        return false;
    }
}

bool InputDispatcher::_plot_event(const QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress:
        return _offer(&InputHandler::key_press, static_cast<const QKeyEvent&>(event));
    case QEvent::ContextMenu:
        return true;
    case QEvent::Show:
        _watch_window();
        return false;
    default:
        return false;
    }
}

void InputDispatcher::_window_event(const QEvent& event) {
    if (event.type() != QEvent::WindowStateChange && event.type() != QEvent::ActivationChange)
        return;
    // On its return the window itself refocuses the widget that had the focus, be it this chart or
    // not.
    if (_window->isMinimized() || !_window->isActiveWindow())
        _interrupt();
    else
        _resume_timer.start(0ms, [this] { _resume(); });
}

bool InputDispatcher::_press(const PointerEvent& event) {
    _canvas.focus_chart_surface();
    for (InputHandler* handler : _order) {
        if (handler->press(event))
            return true;
        // A claim ends the round without consuming the press: the handlers below are passed over
        // and the scene gets the event for its item. The handler's own press is tried first.
        if (handler->claims(event.scene_pos))
            break;
    }
    return false;
}

bool InputDispatcher::_release(const PointerEvent& event) {
    if (event.is_left())
        _canvas.interaction().clear_if_idle_after(0ms);
    return _offer(&InputHandler::release, event);
}

void InputDispatcher::_context_menu(QPointF scene_pos) {
    for (InputHandler* handler : _order) {
        if (handler->context_menu(scene_pos) || handler->claims(scene_pos))
            return;
    }
}

// Qt tells only a top-level window of its state, and a chart may be moved to another before it is
// shown.
void InputDispatcher::_watch_window() {
    _window = _canvas.plot().window();
    // Runs at every show. Installing the same filter on a window again does not make Qt call it
    // twice.
    _window->installEventFilter(this);
}

void InputDispatcher::_resume() {
    for (InputHandler* handler : _order)
        handler->resume();
    _canvas.refresh_layers();
}

void InputDispatcher::_interrupt() {
    // A return may still be waiting for its turn, and it must not resume the handlers after the
    // window has been left again.
    _resume_timer.stop();
    _canvas.plot().plot_scene().cancel_drag();
    for (InputHandler* handler : _order)
        handler->interrupt();
    // Comes last, when the handlers have had the chance to end their own activities.
    _canvas.interaction().drop_busy();
}

} // namespace morvane
