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

    // Nothing before the first sample.
    std::optional<EpochMillis> now_ms() const;

private:
    void _remember(EpochMillis time);
    std::optional<EpochMillis> _broker_time_in_utc(EpochMillis broker_time) const;

    const Clock& _clock;
    // The server's time when the monotonic clock read zero.
    std::optional<EpochMillis> _origin;
    std::optional<int> _broker_offset_minutes;
};

} // namespace morvane
