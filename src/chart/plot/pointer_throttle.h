// Thins pointer moves to a rate: the first goes out at once, and of those that follow, the newest.
#pragma once

#include "base/core/scheduler.h"

#include <QPointF>
#include <functional>
#include <optional>

namespace morvane::plot {

class PointerThrottle {
public:
    using Receiver = std::function<void(QPointF scene_pos)>;
    static constexpr int DEFAULT_RATE = 60;

    PointerThrottle(Scheduler& scheduler, Receiver receiver);
    PointerThrottle(const PointerThrottle&) = delete;
    PointerThrottle& operator=(const PointerThrottle&) = delete;

    // Positions per second.
    void set_rate(int rate);

    void push(QPointF scene_pos);
    // For when the pointer has gone, and a late position would bring it back.
    void drop_pending() { _pending.reset(); }

private:
    void _forward_pending();

    Receiver _receiver;
    Timer _pause;
    int _rate = DEFAULT_RATE;
    std::optional<QPointF> _pending;
};

} // namespace morvane::plot
