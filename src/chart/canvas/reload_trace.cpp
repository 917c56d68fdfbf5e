/*
 * Writes a chart event to the reload trace, with the pair's symbol and timeframe joined to the
 * caller's fields.
 */
#include "chart/canvas/reload_trace.h"

#include "base/core/json.h"
#include "base/core/trace.h"
#include "base/platform/data_folder.h"

namespace morvane {

void trace_chart_view(const char* event, const PairKey& pair, const Json& fields) {
    const Trace trace(data_path("chart_reload_trace.log"), {"MORVANE_CHART_RELOAD_TRACE"});
    if (!trace.is_enabled())
        return;
    Json record{{"symbol", pair.symbol}, {"timeframe", pair.timeframe}};
    // A caller's field named symbol or timeframe replaces the pair's value.
    record.update(fields);
    trace.event(event, record);
}

} // namespace morvane
