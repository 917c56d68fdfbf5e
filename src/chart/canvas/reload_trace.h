// The chart's entries in the opt-in trace of chart reloads.
#pragma once

#include "base/core/json_fwd.h"
#include "data/market/pair_key.h"

namespace morvane {

// The pair is written before the other fields.
void trace_chart_view(const char* event, const PairKey& pair, const Json& fields);

} // namespace morvane
