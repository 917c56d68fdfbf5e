// Keeps the forming bar in sight, unless the user is busy or looking elsewhere.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"

#include <QObject>

namespace morvane {

class ChartCanvas;
class ChartNavigator;

class LiveCamera : public QObject {
public:
    LiveCamera(ChartCanvas& canvas, ChartNavigator& navigator, const Clock& clock,
               Scheduler& scheduler);

    // After a live update that has added `new_bars`.
    void follow(std::size_t new_bars = 0);
    // At the next turn of the event loop, when a new size has been laid out.
    void follow_later();

    // Follows again from the next bar on, whatever the user did before.
    void attach();
    // Attaches or detaches by how near the window is to the last bar.
    void update_attachment();

private:
    ChartCanvas& _canvas;
    ChartNavigator& _navigator;
    const Clock& _clock;
    Timer _later;
    bool _attached = true;
    Millis _still_until{0};
};

} // namespace morvane
