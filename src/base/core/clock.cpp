/*
 * Reads the time of day from system_clock and durations from steady_clock, which is never set
 * back.
 */
#include "base/core/clock.h"

#include "base/core/numbers.h"

namespace morvane {

EpochSeconds Clock::now() const {
    // Rounds down before the epoch too: -1 ms is second -1, not 0.
    return floor_div(now_ms(), 1000);
}

EpochMillis SystemClock::now_ms() const {
    return duration_cast<Millis>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Millis SystemClock::monotonic() const {
    return duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

Micros SystemClock::monotonic_fine() const {
    return duration_cast<Micros>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace morvane
