// Tells when a bar is too old to be still forming, and finds stored bars that never got confirmed.
#pragma once

#include "data/market/candle_payload.h"

#include <functional>

namespace morvane {

// A clock is 0 when it is not known.
struct MaturityClocks {
    EpochSeconds newest_cached_broker_open = 0;
    EpochSeconds broker_now = 0;
    EpochSeconds wall_now = 0;
};

bool bar_is_mature(const CandlePayload& bar, int timeframe_seconds, const MaturityClocks& clocks);
// Two bar lengths after its open.
bool is_mature_at(EpochSeconds open_time, int timeframe_seconds, EpochSeconds now);

struct MaturitySplit {
    Bars clean;
    Bars dirty; // mature, yet unconfirmed
};

MaturitySplit split_mature_unconfirmed(const Bars& bars,
                                       const std::function<bool(const CandlePayload&)>& is_mature);

} // namespace morvane
