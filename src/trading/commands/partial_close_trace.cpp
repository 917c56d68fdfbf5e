#include "trading/commands/partial_close_trace.h"

#include "trading/commands/order_replies.h"
#include "trading/commands/trade_transport.h"
#include "trading/model/trade_traces.h"

namespace morvane {
namespace {

Json close_identity(const QString& host, const Json& request) {
    return {{"request_id", field(request, "id")},
            {"endpoint", is_http_proxy_endpoint(host) ? "http" : "socket"},
            {"ticket", field(request, "position")}};
}

void copy_fields(Json& target, const Json& source, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        target[key] = field(source, key);
}

} // namespace

void trace_close_request(const QString& host, const Json& request) {
    Json record = close_identity(host, request);
    record["close_volume"] = field(request, "volume");
    copy_fields(record, request, {"symbol", "position_volume", "side", "fastExecute"});
    broker_partial_trace("windows.proxy.position_close.send", record);
}

void trace_close_response(const QString& host, const Json& request,
                          const TradeEngineResult<OrderResult>& result) {
    Json record = close_identity(host, request);
    record["ok"] = result.has_value();
    if (result) {
        record["position"] = first_truthy(result->fields, {"position", "ticket"});
        copy_fields(record, result->fields,
                    {"retcode", "position_closed", "closed_volume", "deal"});
    } else {
        const TradeError& error = result.error();
        record["error"] = error.message;
        if (error.code == TRADE_RETCODE_FAILED)
            copy_fields(record, error.data, {"retcode", "position_closed", "closed_volume"});
    }
    broker_partial_trace("windows.proxy.position_close.response", record);
}

} // namespace morvane
