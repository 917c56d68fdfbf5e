// Writes a close command and its outcome to the partial-close trace.
#pragma once

#include "trading/model/trade_result.h"
#include "trading/model/trade_rows.h"

namespace morvane {

void trace_close_request(const QString& host, const Json& request);
void trace_close_response(const QString& host, const Json& request,
                          const TradeEngineResult<OrderResult>& result);

} // namespace morvane
