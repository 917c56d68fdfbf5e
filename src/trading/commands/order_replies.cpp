#include "trading/commands/order_replies.h"

#include "base/core/text.h"
#include "trading/model/row_normalization.h"
#include "trading/model/row_readers.h"

namespace morvane {
namespace {

Json as_record(const Json& result) {
    return result.is_object() ? result : Json{{"result", result}};
}

} // namespace

TradeEngineResult<OrderResult> checked_order_result(const Json& result) {
    const auto code = as_whole_number(field(result, "retcode"));
    if (!code || code == RETCODE_PLACED || code == RETCODE_DONE || code == RETCODE_DONE_PARTIAL)
        return order_result_from(result);
    const QString message = text_or(first_text(result, {"comment", "comment2"}),
                                    format_text("trade failed (retcode={})", *code));
    // Not Refused: some codes stand for a time-out on the broker's side.
    return std::unexpected(TradeError({message, TRADE_RETCODE_FAILED}, Delivery::Unknown, result));
}

TradeEngineResult<OrderResult> read_new_order_reply(const Json& data) {
    const Json& result = data.contains("result") ? field(data, "result") : data;
    return checked_order_result(order_result_within(as_record(result), data));
}

TradeEngineResult<OrderResult> read_change_reply(const Json& data) {
    const Json& result = field(data, "result");
    return checked_order_result(is_truthy(result) ? as_record(result) : Json::object());
}

Json order_result_within(Json result, const Json& envelope) {
    if (envelope.is_object() && !result.contains("data"))
        result["data"] = envelope;
    return normalize_proxy_order_result_fields(result);
}

} // namespace morvane
