/*
 * Holds only the newest position while a pause runs. When the pause ends, a held position goes out
 * and starts the next pause; with none held, the next push goes out at once.
 */
#include "chart/plot/pointer_throttle.h"

#include <algorithm>
#include <utility>

namespace morvane::plot {

PointerThrottle::PointerThrottle(Scheduler& scheduler, Receiver receiver)
    : _receiver(std::move(receiver)), _pause(scheduler) {}

void PointerThrottle::set_rate(int rate) {
    _rate = std::max(1, rate);
}

void PointerThrottle::push(QPointF scene_pos) {
    _pending = scene_pos;
    if (!_pause.is_active())
        _forward_pending();
}

void PointerThrottle::_forward_pending() {
    if (!_pending)
        return;
    // At a rate of 60 this is 1059 / 60 = 17 ms; 16 ms would exceed the rate.
    const Millis pause_rounded_up = (1000ms + Millis(_rate - 1)) / _rate;
    _pause.start(pause_rounded_up, [this] { _forward_pending(); });
    // The pause already runs and the slot is emptied before the call, so a push from within the
    // receiver waits its turn.
    _receiver(*std::exchange(_pending, std::nullopt));
}

} // namespace morvane::plot
