#include "trading/commands/json_exchange.h"

#include "base/core/text.h"
#include "base/net/http_client.h"

namespace morvane {
namespace {

constexpr qsizetype MAX_ERROR_BODY_BYTES = 1024 * 1024;

std::unexpected<TradeError> status_failure(const HttpResponse& response) {
    const Json body = parse_reply_object(response.body.left(MAX_ERROR_BODY_BYTES)).value_or(Json());
    const Json& error = field(body, "error");
    const QString message =
        text_or(first_text(error, {"message", "code"}), format_text("HTTP {}", response.status));
    // The status may be that of a proxy which gave up after passing the command on.
    return std::unexpected(
        TradeError({message, first_text(error, {"code"})}, Delivery::Unknown, body));
}

} // namespace

TradeEngineResult<Json> exchange_json(const JsonCall& call, const std::stop_token& stop) {
    const QByteArray token = call.token.toUtf8();
    const HttpResult response = http_call({.url = call.url,
                                           .method = call.method,
                                           .headers = {{"Content-Type", "application/json"},
                                                       {"Accept", "application/json"},
                                                       {"Authorization", "Bearer " + token},
                                                       {call.token_header, token}},
                                           .body = json_bytes(call.body),
                                           .timeout = call.timeout,
                                           .max_body_bytes = call.max_answer_bytes},
                                          stop);
    if (!response)
        return network_failure(response.error());
    if (!response->is_success())
        return status_failure(*response);
    auto reply = parse_reply_object(response->body.isEmpty() ? "{}" : response->body);
    if (!reply)
        return fail(INVALID_JSON_RESPONSE);
    return std::move(*reply);
}

std::unexpected<TradeError> network_failure(const NetError& error) {
    return std::unexpected(TradeError(
        error.to_error(), error.may_have_been_sent ? Delivery::Unknown : Delivery::NotSent));
}

std::optional<Json> parse_reply_object(const QByteArray& bytes) {
    Result<Json> value = parse_json_text(QString::fromUtf8(bytes));
    if (!value || !value->is_object())
        return std::nullopt;
    return std::make_optional(std::move(*value));
}

} // namespace morvane
