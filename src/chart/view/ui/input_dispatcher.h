// Offers a chart's mouse and keyboard events to its handlers in order, before the scene sees them.
#pragma once

#include "base/core/scheduler.h"
#include "chart/canvas/input_handler.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QMouseEvent;

namespace morvane {

class ChartCanvas;

// The order is fixed at construction. Being an event filter, the object sees events before the
// widgets it watches do.
class InputDispatcher : public QObject {
public:
    InputDispatcher(ChartCanvas& canvas, Scheduler& scheduler, std::vector<InputHandler*> order);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _viewport_event(const QEvent& event);
    bool _plot_event(const QEvent& event);
    void _window_event(const QEvent& event);
    bool _press(const PointerEvent& event);
    bool _release(const PointerEvent& event);
    void _context_menu(QPointF scene_pos);
    void _watch_window();
    void _interrupt();
    void _resume();

    template <class Event>
    bool _offer(bool (InputHandler::*handle)(const Event&), const Event& event);

    ChartCanvas& _canvas;
    // Not owned: the handlers must outlive the dispatcher, which calls them through these
    // pointers.
    std::vector<InputHandler*> _order;
    // Becomes null if the window is destroyed first. It is set when the plot is shown, so until
    // then no window event is acted on.
    QPointer<QWidget> _window;
    Timer _resume_timer;
};

} // namespace morvane
