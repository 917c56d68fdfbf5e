// The data server's time: taken from one sample and carried on by the monotonic clock, so that a
// wrongly set computer clock does not matter.
#pragma once

#include "base/core/clock.h"
#include "data/feeds/control_snapshot.h"
#include "data/market/candle_payload.h"

#include <optional>

namespace morvane {

class ServerClock {
public:
    explicit ServerClock(const Clock& clock) : _clock(clock) {}

    // A record without a believable time changes nothing.
    void take_sample(const StorageTime& record);
    void take_sample(const CandlePayload& bar);

    // A sample can be late but never early, so one that is well ahead shows that this clock has
    // fallen behind: its own sample was old, or the computer slept. Other samples change nothing.
    template <class Sample>
    void catch_up_with(const Sample& sample) {
        const std::optional<EpochMillis> before = _origin;
        take_sample(sample);
        if (before && Millis(*_origin - *before) <= TRAVEL_TIME_SPREAD)
            _origin = before;
    }

    // Nothing before the first sample.
    std::optional<EpochMillis> now_ms() const;

private:
    static constexpr Millis TRAVEL_TIME_SPREAD = 2s;

    void _remember(EpochMillis time);
    std::optional<EpochMillis> _broker_time_in_utc(EpochMillis broker_time) const;

    const Clock& _clock;
    // The server's time when the monotonic clock read zero.
    std::optional<EpochMillis> _origin;
    std::optional<int> _broker_offset_minutes;
};

} // namespace morvane
