/*
 * Builds JSON records of loading steps and appends them to the trace log when the switch is on.
 * The overload with a pair adds that pair and passes the record to the plain one.
 */
#include "data/loading/reload_trace.h"

#include "base/core/trace.h"
#include "base/platform/data_folder.h"

namespace morvane {
namespace {

const QStringList SWITCHES{"MORVANE_CHART_RELOAD_TRACE"};

} // namespace

void trace_reload(const char* event, const Json& fields) {
    if (diagnostic_traces_enabled(SWITCHES))
        Trace(data_path("chart_reload_trace.log"), SWITCHES).event(event, fields);
}

// Tests the switch before it builds a record, to spare that work when tracing is off.
void trace_reload(const char* event, const PairKey& pair, const Json& fields) {
    if (!diagnostic_traces_enabled(SWITCHES))
        return;
    Json record = {{"pair", pair_json(pair)}};
    // The default argument is a JSON null, which update would reject with an exception.
    if (fields.is_object())
        record.update(fields);
    trace_reload(event, record);
}

Json pair_json(const PairKey& pair) {
    return Json::array({pair.symbol, pair.timeframe});
}

Json summarize_bars(const Bars& bars) {
    // front and back may not be called on an empty series.
    if (bars.empty())
        return {{"count", 0}};
    return {{"count", bars.size()},
            {"first_time", bars.front().time},
            {"last_time", bars.back().time},
            {"first_broker", bars.front().broker_open_ts},
            {"last_broker", bars.back().broker_open_ts},
            {"last_close", bars.back().close}};
}

} // namespace morvane
