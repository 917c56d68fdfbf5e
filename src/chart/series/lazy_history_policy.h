// Decides whether a scroll has come close enough to the first bar to ask for older ones.
#pragma once

#include "chart/series/candle.h"
#include "chart/series/viewport_policy.h"

#include <optional>

namespace morvane {

struct LazyState {
    bool in_flight = false;
    bool exhausted = false;
    bool suspended = false;
};

struct OlderBarsRequest {
    EpochSeconds before = 0;
    int count = 0;
};

std::optional<OlderBarsRequest> lazy_history_request_plan(CandleSpan stored, Range x,
                                                          const ViewportContract& contract,
                                                          LazyState state);

} // namespace morvane
