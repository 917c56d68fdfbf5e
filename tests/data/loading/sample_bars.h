// Bars for tests, from a broker whose clock is two hours ahead of UTC.
#pragma once

#include "data/market/candle_payload.h"
#include "support/bar_times.h"
#include "support/fake_time.h"

#include <algorithm>
#include <iterator>

namespace morvane {

inline constexpr int BROKER_OFFSET_MINUTES = 120;
inline constexpr EpochSeconds BROKER_OFFSET = BROKER_OFFSET_MINUTES * SECONDS_PER_MINUTE;
inline constexpr EpochSeconds MINUTE = SECONDS_PER_MINUTE;
inline constexpr EpochSeconds HOUR = SECONDS_PER_HOUR;
inline constexpr EpochSeconds DAY = SECONDS_PER_DAY;

// On the broker's clock: 14:00 on a Wednesday, and the start of that day.
inline constexpr EpochSeconds NOW = FakeClock::DEFAULT_START + BROKER_OFFSET;
inline constexpr EpochSeconds TODAY = NOW - NOW % DAY;

inline CandlePayload bar_at(EpochSeconds broker_time, double close = 1.1005) {
    CandlePayload bar;
    bar.time = broker_time - BROKER_OFFSET;
    bar.broker_open_ts = broker_time;
    bar.open = 1.1;
    bar.high = std::max(1.101, close);
    bar.low = std::min(1.1, close);
    bar.close = close;
    bar.volume = 10;
    return bar;
}

// One bar for each step in [start, end) on the broker's clock.
inline Bars bars_in(EpochSeconds start, EpochSeconds end, EpochSeconds step = MINUTE) {
    Bars bars;
    for (EpochSeconds time = start; time < end; time += step)
        bars.push_back(bar_at(time));
    return bars;
}

inline Bars operator+(Bars left, const Bars& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

} // namespace morvane
