// Reads the bar rows of the data proxy's history answers and live messages.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"
#include "data/market/bar_json.h"
#include "data/market/candle_payload.h"

namespace morvane {

// Oldest first, each with its close time and broker offset. One malformed row fails them all: a
// series with a hole in it would be stored as if it were complete.
Result<Bars> read_proxy_bars(const Json& rows, EpochSeconds bar_seconds);
Result<Bars> read_proxy_bars(BarRows rows, EpochSeconds bar_seconds);

} // namespace morvane
