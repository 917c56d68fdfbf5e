/*
 * Carries a JSON request down one of three roads, chosen by the host: the broker gateway, an HTTP
 * relay or a TCP relay that speaks in lines. send trims the host, and _exchange caps the waits and
 * picks the road. Both relays judge their replies through accepted, which tells an ok from a
 * refusal. Errors return through send, where the request's token and password are masked whichever
 * road they came by. The roads read session and token from the request itself, so
 * make_trade_request has to put them there first.
 */
#include "trading/commands/trade_transport.h"

#include "base/core/text.h"
#include "base/net/line_client.h"
#include "trading/commands/broker_gateway.h"
#include "trading/commands/json_exchange.h"

#include <QUuid>
#include <algorithm>
#include <utility>

namespace morvane {
namespace {

constexpr qint64 MAX_REPLY_BYTES = qint64{8} * 1024 * 1024;
constexpr qsizetype QUOTED_REPLY_LENGTH = 200;

QString without_request_secrets(const QString& text, const Json& request) {
    return without_secret(without_secret(text, first_text(request, {"token"})),
                          as_text(field(request, "password")));
}

// An error may be an object, a plain text or missing. {"ok":false,"error":{"code":"X"}} gives "X"
// as message and code, while {"ok":false} gives the caller's unexplained_error.
TradeEngineResult<Json> accepted(Json reply, const QString& unexplained_error) {
    if (is_truthy(field(reply, "ok")))
        return reply;
    const Json& error = field(reply, "error");
    QString message = unexplained_error;
    if (is_truthy(error)) {
        message = error.is_object() ? text_or(first_text(error, {"message", "code"}), "error")
                                    : text_or(as_text(error), json_text(error));
    }
    // Without an "ok" it is no reply to a command, and tells nothing of the command's fate.
    const Delivery fate = reply.contains("ok") ? Delivery::Refused : Delivery::Unknown;
    return std::unexpected(TradeError({message, first_text(error, {"code"})}, fate, reply));
}

TradeEngineResult<Json> call_http_relay(const QString& url, const TradeCommand& command,
                                        const Json& request, const std::stop_token& stop) {
    // The token travels twice, in the header and within the body, because the request is posted
    // whole.
    const QString token = first_text(request, {"token"});
    if (token.isEmpty())
        return not_sent("desktop token is not available");
    auto reply = exchange_json({.method = "POST",
                                .url = QUrl(url),
                                .token = token,
                                .token_header = "X-Desktop-Token",
                                .body = request,
                                .timeout = command.http_timeout,
                                .max_answer_bytes = MAX_REPLY_BYTES},
                               stop);
    return reply ? accepted(std::move(*reply), "error") : reply;
}

TradeEngineResult<Json> call_tcp_relay(const QString& host, int port, const TradeCommand& command,
                                       const Json& request, const std::stop_token& stop) {
    // Cut to 16 bits, a port out of range would name another service.
    if (host.isEmpty() || port <= 0 || !std::in_range<quint16>(port))
        return network_failure(net_error(NetFailure::InvalidUrl));
    const auto line = line_call({.host = host,
                                 .port = static_cast<quint16>(port),
                                 .line = json_bytes(request),
                                 .reply_timeout = command.tcp_timeout,
                                 .max_reply_bytes = MAX_REPLY_BYTES},
                                stop);
    if (!line)
        return network_failure(line.error());
    // The request has gone out by now, so an empty or unreadable reply is reported with fail
    // rather than not_sent.
    if (line->trimmed().isEmpty())
        return fail(command.empty_reply_error);
    if (auto reply = parse_reply_object(*line))
        return accepted(std::move(*reply), command.unexplained_error);

    // Masked before it is cut, or the cut could leave the start of a secret standing.
    const QString quoted = without_request_secrets(QString::fromUtf8(line->trimmed()), request);
    return fail(INVALID_JSON_RESPONSE + ": " + first_code_points(quoted, QUOTED_REPLY_LENGTH));
}

} // namespace

bool is_http_proxy_endpoint(const QString& host) {
    const QString text = trimmed_lower(host);
    return is_broker_gateway_host(text) || text.startsWith("http://") ||
           text.startsWith("https://");
}

QString new_request_id() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

Json make_trade_request(const TradeCommand& command, const TradeSessionId& session,
                        const Json& own_fields) {
    const SessionAuth auth = split_proxy_session_auth(session);
    const QString id = new_request_id();
    Json request{{"id", id}};
    if (command.has_client_request_id)
        request["clientRequestId"] = id;
    request["cmd"] = command.name;
    // An empty session or token is left out rather than sent as an empty field.
    if (!auth.session.isEmpty())
        request["session"] = auth.session;
    if (!auth.token.isEmpty())
        request["token"] = auth.token;
    // Comes last, so a field of the command's own replaces an opening field of the same name, even
    // "id".
    if (own_fields.is_object())
        request.update(own_fields);
    return request;
}

QString without_secret(QString text, const QString& secret) {
    // An empty secret must return early: replacing an empty string would insert the mask between
    // the characters of the text.
    return secret.isEmpty() ? text : text.replace(secret, "***");
}

TradeEngineResult<Json> TradeTransport::send(const QString& host, int port,
                                             const TradeCommand& command, const Json& request,
                                             const std::stop_token& stop) const {
    auto reply = _exchange(host.trimmed(), port, command, request, stop);
    if (!reply) {
        reply.error().message = without_request_secrets(reply.error().message, request);
        return reply;
    }
    const Json& data = field(*reply, "data");
    // Callers get an object to read from even when an ok reply carries null data.
    return data.is_null() ? Json::object() : data;
}

TradeEngineResult<Json> TradeTransport::_exchange(const QString& host, int port,
                                                  TradeCommand command, const Json& request,
                                                  const std::stop_token& stop) const {
    // The command is a copy, so the caller's limits stay as they are. With a longest wait of 10 s,
    // the default 45 s and 15 s both become 10 s.
    command.http_timeout = std::min(command.http_timeout, _longest_wait);
    command.tcp_timeout = std::min(command.tcp_timeout, _longest_wait);
    // Must come before the next test: the gateway's pseudo host also passes is_http_proxy_endpoint
    // and would be posted to as if it were a URL.
    if (is_broker_gateway_host(host))
        return _gateway->proxy_call(first_text(request, {"session"}), request, command.http_timeout,
                                    stop);
    if (is_http_proxy_endpoint(host))
        return call_http_relay(host, command, request, stop);
    return call_tcp_relay(host, port, command, request, stop);
}

} // namespace morvane
