// The open times of bars, which tell a series apart more readably than the bars themselves.
#pragma once

#include "data/market/candle_payload.h"

#include <vector>

namespace morvane {

inline std::vector<EpochSeconds> times_of(const Bars& bars) {
    std::vector<EpochSeconds> times;
    for (const CandlePayload& bar : bars)
        times.push_back(bar.time);
    return times;
}

} // namespace morvane
