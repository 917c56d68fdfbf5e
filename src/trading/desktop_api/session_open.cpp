#include "trading/desktop_api/session_open.h"

#include "base/core/text.h"
#include "base/net/http_client.h"

#include <variant>

namespace morvane {
namespace {

const QString OPEN_FAILED = "broker gateway open-session failed";
const QString RECONNECT_FAILED = "broker gateway reconnect failed";
const QString FOREIGN_SESSION = "broker gateway opened a session for another trading account";

// A missing, null, false, zero or empty value reads as empty text.
QString reply_text(const Json& value) {
    if (!is_truthy(value))
        return {};
    return as_text(value).trimmed();
}

QString first_reply_text(const Json& record, JsonKeys keys) {
    for (const std::string_view key : keys)
        if (const QString text = reply_text(field(record, key)); !text.isEmpty())
            return text;
    return {};
}

QString preview_of(const QString& body) {
    QString text = body.trimmed();
    text.replace('\r', ' ').replace('\n', ' ');
    if (text.size() <= 500)
        return text;
    return text.left(500).trimmed() + "...";
}

struct Reason {
    QString code;
    QString message;
};

Reason payload_error(const Json& body, const QString& default_text) {
    if (!body.is_object())
        return {{}, default_text};
    if (const Json& error = field(body, "error"); error.is_object())
        return {first_reply_text(error, {"code", "reason_code"}),
                text_or(first_reply_text(error, {"message", "detail"}), default_text)};
    return {first_reply_text(body, {"reason_code", "code"}),
            text_or(first_reply_text(body, {"message", "detail", "error"}), default_text)};
}

BrokerGatewayOpenSessionResult refusal(QString error, QString code = {}, int status = 0,
                                       QString preview = {}) {
    BrokerGatewayOpenSessionResult result;
    result.error = std::move(error);
    result.reason_code = std::move(code);
    result.status_code = status;
    result.response_preview = std::move(preview);
    return result;
}

// A peer may quote what it was sent; the password and the desktop token never reach a text that
// is shown or traced.
QString masked(QString text, const QStringList& secrets) {
    for (const QString& secret : secrets)
        if (!secret.trimmed().isEmpty())
            text.replace(secret, "***");
    return text;
}

struct Exchange {
    QString url;
    QByteArray body;
    int timeout_s;
    QString default_failure;
    QStringList secrets;
};

struct Reply {
    int status = 0;
    Json json;
    QString preview;
};

std::variant<Reply, BrokerGatewayOpenSessionResult>
send_request(const GatewayUrls& urls, const Exchange& exchange, const std::stop_token& stop) {
    auto pinned = urls.pinned_ca_file_for_url(exchange.url);
    if (!pinned)
        return refusal(masked(pinned.error().message, exchange.secrets));
    QByteArray kept;
    const int seconds = std::max(5, exchange.timeout_s > 0 ? exchange.timeout_s : 20);
    HttpRequest request{
        .url = QUrl(exchange.url),
        .method = "POST",
        .headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
        .body = exchange.body,
        .timeout = Millis(seconds * 1000),
        .pinned_ca_file = *pinned};
    request.body_sink = [&kept](const QByteArray& piece, qint64) {
        if (kept.size() < GATEWAY_REPLY_LIMIT_BYTES)
            kept += piece.left(GATEWAY_REPLY_LIMIT_BYTES - kept.size());
        return true;
    };
    const HttpResult answer = http_call(request, stop);
    if (!answer)
        return refusal(masked(text_or(answer.error().message, answer.error().reason_code()),
                              exchange.secrets));
    if (answer->is_success()) {
        const QString text = QString::fromUtf8(kept);
        const QString preview = preview_of(text);
        const int status = answer->status > 0 ? answer->status : 200;
        // Parsed as decoded: a byte that is not UTF-8 is replaced, not a reason to refuse.
        auto parsed =
            text.trimmed().isEmpty() ? Result<Json>(Json::object()) : parse_json(text.toUtf8());
        if (!parsed)
            return refusal("invalid JSON response: " + parsed.error().message, {}, status, preview);
        if (!parsed->is_object())
            return refusal("invalid broker gateway response", {}, status, preview);
        if (field(*parsed, "ok") != true) {
            const Reason reason = payload_error(*parsed, exchange.default_failure);
            return refusal(masked(reason.message, exchange.secrets),
                           masked(reason.code, exchange.secrets), status, preview);
        }
        return Reply{status, std::move(*parsed), preview};
    }
    const QByteArray body =
        QString::fromUtf8(answer->body.left(GATEWAY_REPLY_LIMIT_BYTES)).toUtf8();
    auto parsed = body.trimmed().isEmpty() ? Result<Json>(Json::object()) : parse_json(body);
    const Json error_body = parsed ? *parsed : Json::object();
    const QString preview = parsed ? preview_of(QString::fromUtf8(body)) : QString();
    const Reason reason = payload_error(error_body, QString("HTTP %1").arg(answer->status));
    return refusal(masked(reason.message, exchange.secrets), masked(reason.code, exchange.secrets),
                   answer->status, preview);
}

BrokerGatewayOpenSessionResult success(const GatewayUrls& urls, const Reply& reply,
                                       const QString& request_url, const QString& sent_client_id) {
    const Json& session =
        field(reply.json, "session").is_object() ? field(reply.json, "session") : Json::object();
    const Json& socket =
        field(reply.json, "socket").is_object() ? field(reply.json, "socket") : Json::object();
    const auto socket_url = [&](std::string_view key) {
        const QString url = reply_text(field(socket, key));
        return url.isEmpty() ? QString()
                             : urls.normalize_broker_gateway_socket_url(url, request_url);
    };
    BrokerGatewayOpenSessionResult result;
    result.ok = true;
    result.session_id = reply_text(field(session, "id"));
    result.session_uuid = reply_text(field(session, "uuid"));
    result.session_epoch = first_reply_text(session, {"epoch", "session_epoch"});
    result.client_instance_id =
        text_or(reply_text(field(session, "client_instance_id")), sent_client_id);
    result.socket_url = socket_url("url");
    result.socket_ticket = reply_text(field(socket, "ticket"));
    result.stream_url = socket_url("stream_url");
    result.stream_ticket = reply_text(field(socket, "stream_ticket"));
    result.command_url = socket_url("command_url");
    result.command_ticket = reply_text(field(socket, "command_ticket"));
    if (const QString reconnect = reply_text(field(socket, "reconnect_url")); !reconnect.isEmpty())
        result.reconnect_url =
            urls.normalize_broker_gateway_session_reconnect_url(reconnect, request_url);
    result.reconnect_token = reply_text(field(socket, "reconnect_token"));
    if (const Json& security = field(reply.json, "security"); security.is_object())
        result.security_policy = security;
    result.broker_slug = reply_text(field(session, "broker_slug"));
    result.trading_account = reply_text(field(session, "trading_account"));
    result.manager_server = reply_text(field(session, "manager_server"));
    result.account_group = reply_text(field(session, "account_group"));
    if (const Json& permissions = field(session, "permissions"); permissions.is_array())
        for (const Json& permission : permissions)
            result.permissions << as_text(permission);
    result.status_code = reply.status;
    result.response_preview = reply.preview;
    return result;
}

// The gateway must answer for the account that was asked for.
bool answers_for(const BrokerGatewayOpenSessionResult& result, const QString& slug,
                 const QString& account) {
    const bool same_slug = slug.isEmpty() || result.broker_slug.isEmpty() ||
                           result.broker_slug.compare(slug, Qt::CaseInsensitive) == 0;
    const bool same_account =
        account.isEmpty() || result.trading_account.isEmpty() || result.trading_account == account;
    return same_slug && same_account;
}

} // namespace

QList<SupportedBroker> list_supported_brokers(const GatewayUrls& urls) {
    return {{"tarnix-finance", "TARNIX-Finance", urls.default_session_open_url()}};
}

SupportedBroker get_supported_broker(const GatewayUrls& urls, const QString& key) {
    const QString wanted = key.trimmed().toLower();
    const QList<SupportedBroker> brokers = list_supported_brokers(urls);
    for (const SupportedBroker& broker : brokers)
        if (broker.slug.trimmed().toLower() == wanted || broker.name.trimmed().toLower() == wanted)
            return broker;
    return brokers.front();
}

BrokerGatewayOpenSessionResult open_broker_gateway_session(const GatewayUrls& urls,
                                                           const QString& session_open_url,
                                                           const SessionOpenRequest& request,
                                                           const std::stop_token& stop) {
    const QString url = urls.normalize_broker_gateway_session_open_url(session_open_url);
    if (url.isEmpty())
        return refusal("broker gateway open-session URL is not configured");
    const QString slug = request.broker_slug.trimmed();
    const QString account = request.trading_account.trimmed();
    if (slug.isEmpty())
        return refusal("broker slug is missing");
    if (account.isEmpty())
        return refusal("trading account is missing");
    const QString client_id = request.client_instance_id.trimmed();
    Json permissions = Json::array();
    for (const QString& permission : request.requested_permissions)
        permissions.push_back(permission);
    Json body = {{"client_token", request.client_token.trimmed()},
                 {"client_instance_id", client_id},
                 {"broker_slug", slug},
                 {"trading_account", account},
                 {"broker_email", request.broker_email.trimmed()},
                 {"broker_password", request.broker_password},
                 {"requested_permissions", permissions}};
    if (const QString symbol = request.symbol.trimmed().toUpper(); !symbol.isEmpty())
        body["symbol"] = symbol;
    const auto answer = send_request(urls,
                                     {url,
                                      json_bytes(body),
                                      request.timeout_s,
                                      OPEN_FAILED,
                                      {request.broker_password, request.client_token.trimmed()}},
                                     stop);
    if (const auto* failed = std::get_if<BrokerGatewayOpenSessionResult>(&answer))
        return *failed;
    BrokerGatewayOpenSessionResult result = success(urls, std::get<Reply>(answer), url, client_id);
    if (!answers_for(result, slug, account))
        return refusal(FOREIGN_SESSION, {}, result.status_code);
    result.broker_slug = text_or(result.broker_slug, slug);
    result.trading_account = text_or(result.trading_account, account);
    return result;
}

BrokerGatewayOpenSessionResult
reconnect_broker_gateway_session(const GatewayUrls& urls, const QString& reconnect_url,
                                 const SessionReconnectRequest& request,
                                 const std::stop_token& stop) {
    const QString url = urls.normalize_broker_gateway_session_reconnect_url(
        reconnect_url, request.session_open_url);
    const QString session_id = request.session_id.trimmed();
    const QString epoch = request.session_epoch.trimmed();
    const QString client_id = request.client_instance_id.trimmed();
    const QString token = request.reconnect_token.trimmed();
    if (session_id.isEmpty())
        return refusal("broker gateway session id is missing", "SESSION_ID_REQUIRED");
    if (epoch.isEmpty())
        return refusal("broker gateway session epoch is missing", "SESSION_EPOCH_REQUIRED");
    if (client_id.isEmpty())
        return refusal("broker gateway client instance id is missing",
                       "CLIENT_INSTANCE_ID_REQUIRED");
    if (token.isEmpty())
        return refusal("broker gateway reconnect token is missing",
                       "SESSION_RECONNECT_TOKEN_REQUIRED");
    const Json body = {{"session_id", session_id},
                       {"session_epoch", epoch},
                       {"client_instance_id", client_id},
                       {"reconnect_token", token}};
    const auto answer = send_request(
        urls, {url, json_bytes(body), request.timeout_s, RECONNECT_FAILED, {token}}, stop);
    if (const auto* failed = std::get_if<BrokerGatewayOpenSessionResult>(&answer))
        return *failed;
    BrokerGatewayOpenSessionResult result = success(urls, std::get<Reply>(answer), url, client_id);
    if (!answers_for(result, request.expected_broker_slug.trimmed(),
                     request.expected_trading_account.trimmed()))
        return refusal(FOREIGN_SESSION, {}, result.status_code);
    return result;
}

} // namespace morvane
