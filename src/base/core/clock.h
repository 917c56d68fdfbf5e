// Where logic reads the time, so that tests can set it. Safe to read from any thread.
#pragma once

#include "base/core/time_units.h"

namespace morvane {

class Clock {
public:
    virtual ~Clock() = default;

    // The wall clock, which the user or the system may set back.
    virtual EpochMillis now_ms() const = 0;
    EpochSeconds now() const;

    // Time since an arbitrary origin that only moves forward: for measuring how long things take.
    virtual Millis monotonic() const = 0;
    // The same, finer, for timing what takes less than a millisecond.
    virtual Micros monotonic_fine() const { return monotonic(); }
};

class SystemClock final : public Clock {
public:
    EpochMillis now_ms() const override;
    Millis monotonic() const override;
    Micros monotonic_fine() const override;
};

} // namespace morvane
