// The opt-in trace that follows a close from the command to the broker's stream.
#pragma once

#include "trading/model/trade_result.h"
#include "trading/model/trade_rows.h"

namespace morvane {

// Writes only while MORVANE_BROKER_PARTIAL_TRACE is on too. Usable from any thread.
void broker_partial_trace(const QString& stage, const Json& fields);

void trace_close_request(const QString& host, const Json& request);
void trace_close_response(const QString& host, const Json& request,
                          const TradeEngineResult<OrderResult>& result);

} // namespace morvane
