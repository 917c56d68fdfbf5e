#include "trading/accounts/relay_probes.h"

#include "base/core/json.h"
#include "base/net/http_client.h"
#include "base/net/line_client.h"
#include "trading/commands/trade_transport.h"

#include <QUrl>

namespace morvane {
namespace {

// The error of a reply that is not ok.
QString reply_error(const Json& reply) {
    const Json& error = field(reply, "error");
    if (error.is_object()) {
        QString text = first_text(error, {"message"});
        if (text.isEmpty())
            text = first_text(error, {"code"});
        return text.isEmpty() ? QString("error") : text;
    }
    const QString text = as_text(error).trimmed();
    return text.isEmpty() ? QString("error") : text;
}

ProbeResult from_reply(const Json& reply) {
    if (is_truthy(field(reply, "ok"))) {
        const QString session = as_text(field(field(reply, "data"), "session"));
        return {.ok = true, .session = session};
    }
    return {.error = reply_error(reply)};
}

Json connect_command(const ProbeRequest& request, const QString& login, const QString& server) {
    Json command = Json::object();
    command["id"] = new_request_id().toStdString();
    command["cmd"] = "mt5.connect";
    command["login"] = login.toStdString();
    command["password"] = request.placeholder_password.toStdString();
    command["server"] = server.toStdString();
    return command;
}

} // namespace

HostPort parse_host_port(const QString& text) {
    const QString value = text.trimmed();
    HostPort parsed{.host = value};
    if (value.count(':') != 1)
        return parsed;
    const int colon = static_cast<int>(value.indexOf(':'));
    bool is_number = false;
    const int port = value.mid(colon + 1).toInt(&is_number);
    if (!is_number)
        return parsed;
    if (const QString host = value.left(colon); !host.isEmpty())
        parsed.host = host;
    if (port >= 1 && port <= 65535)
        parsed.port = port;
    return parsed;
}

ProbeResult proxy_mt5_connect_probe_http(const QString& relay_url, const QString& desktop_token,
                                         const ProbeRequest& request, const std::stop_token& stop) {
    if (relay_url.trimmed().isEmpty())
        return {.error = "remote relay URL is not available"};
    if (desktop_token.trimmed().isEmpty())
        return {.error = "desktop token is not available"};
    Json command = connect_command(request, request.login.trimmed(), request.server.trimmed());
    command["use_terminal"] = true;
    command["timeout_ms"] = REMOTE_PROXY_CONNECT_TIMEOUT_MS;

    HttpRequest http{
        .url = QUrl(relay_url.trimmed()), .method = "POST", .body = json_bytes(command)};
    const QByteArray token = desktop_token.trimmed().toUtf8();
    http.headers = {{"Content-Type", "application/json"},
                    {"Accept", "application/json"},
                    {"Authorization", "Bearer " + token},
                    {"X-Desktop-Token", token}};
    http.timeout = request.reply_timeout;
    http.max_body_bytes = REMOTE_PROXY_MAX_REPLY_BYTES;
    const HttpResult answer = http_call(http, stop);
    if (!answer)
        return {.error = answer.error().message};
    if (!answer->is_success()) {
        const QString status = "HTTP " + QString::number(answer->status);
        const Result<Json> body = parse_json(answer->body);
        if (body && body->is_object() && field(*body, "error").is_object()) {
            const QString text = reply_error(*body);
            return {.error = text == "error" ? status : text};
        }
        return {.error = status};
    }
    if (answer->body.trimmed().isEmpty())
        return from_reply(Json::object());
    const Result<Json> reply = parse_json(answer->body);
    if (!reply || !reply->is_object())
        return {.error = "invalid JSON response"};
    return from_reply(*reply);
}

ProbeResult proxy_mt5_connect_probe(const QString& host, int port, const QString& token,
                                    const ProbeRequest& request, const std::stop_token& stop) {
    Json command = connect_command(request, request.login, request.server);
    command["token"] = token.trimmed().toStdString();
    command["use_terminal"] = true;
    command["timeout_ms"] = REMOTE_PROXY_CONNECT_TIMEOUT_MS;
    const NetResult<QByteArray> line =
        line_call({.host = host,
                   .port = static_cast<quint16>(std::clamp(port, 0, 65535)),
                   .line = json_bytes(command),
                   .connect_timeout = request.connect_timeout,
                   .reply_timeout = request.reply_timeout,
                   .max_reply_bytes = REMOTE_PROXY_MAX_REPLY_BYTES},
                  stop);
    if (!line)
        return {.error = line.error().message};
    const QString text = QString::fromUtf8(*line).trimmed();
    if (text.isEmpty())
        return {.error = "empty response from proxy"};
    const Result<Json> reply = parse_json_text(text);
    if (!reply || !reply->is_object())
        return {.error = "invalid JSON response: " + text.left(200)};
    return from_reply(*reply);
}

} // namespace morvane
