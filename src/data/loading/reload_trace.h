// The opt-in trace of how charts load, `chart_reload_trace.log` in the data folder.
#pragma once

#include "base/core/json.h"
#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

namespace morvane {

void trace_reload(const char* event, const Json& fields);
void trace_reload(const char* event, const PairKey& pair, const Json& fields = {});

Json pair_json(const PairKey& pair);
Json summarize_bars(const Bars& bars);

} // namespace morvane
