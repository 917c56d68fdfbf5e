// How a gesture of any layer gets the chart's mouse and keyboard events.
#pragma once

#include <QPointF>
#include <Qt>

class QKeyEvent;

namespace morvane {

struct PointerEvent {
    QPointF scene_pos;
    Qt::MouseButton button = Qt::NoButton; // the one that changed; none for a move
    Qt::MouseButtons buttons;              // those held after the event
    Qt::KeyboardModifiers modifiers;
    bool double_click = false;

    bool is_left() const { return button == Qt::LeftButton; }
};

// The view offers each event to its handlers in one fixed order until one answers true. A mouse
// event that none takes goes on to the scene's items, and a drag that no item takes pans the chart.
class InputHandler {
public:
    virtual ~InputHandler() = default;

    // The second press of a double click comes here too.
    virtual bool press(const PointerEvent&) { return false; }
    virtual bool move(const PointerEvent&) { return false; }
    virtual bool release(const PointerEvent&) { return false; }
    // A press and release that no handler took and that did not become a drag.
    virtual bool click(const PointerEvent&) { return false; }
    virtual bool key_press(const QKeyEvent&) { return false; }
    virtual bool context_menu(QPointF /*scene_pos*/) { return false; }

    // True over a scene item that handles the mouse itself: a press or context menu there is
    // offered to no later handler.
    virtual bool claims(QPointF /*scene_pos*/) const { return false; }

    // The window was minimised or deactivated: the release of a running gesture may never come.
    virtual void interrupt() {}
    // The window is back in front, after an interruption or without one.
    virtual void resume() {}
};

} // namespace morvane
