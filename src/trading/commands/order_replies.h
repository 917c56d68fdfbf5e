// Reads the reply to a command that changes the book.
#pragma once

#include "trading/model/trade_result.h"
#include "trading/model/trade_rows.h"

namespace morvane {

inline const QString TRADE_RETCODE_FAILED = "TRADE_RETCODE";

// Fails, with the result as its data, when the result has a whole return code that is not one of
// placed, done and partly done.
TradeEngineResult<OrderResult> checked_order_result(const Json& result);

// These take a reply's `data`. The answer to a new order may be nested anywhere in it; the answer
// to a change is its "result".
TradeEngineResult<OrderResult> read_new_order_reply(const Json& data);
TradeEngineResult<OrderResult> read_change_reply(const Json& data);

// The normalised result, which keeps the record that it came in as its "data".
Json order_result_within(Json result, const Json& envelope);

} // namespace morvane
