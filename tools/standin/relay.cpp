#include "standin/relay.h"

#include "standin/server.h"
#include "standin/trade_desk.h"

#include <QTcpSocket>
#include <QTimer>

namespace morvane::standin {
namespace {

// Over HTTP the desktop token may come in the headers alone.
QByteArray with_header_token(const Request& request) {
    Json body = parse_json(request.body).value_or(Json());
    if (!body.is_object() || !first_text(body, {"token"}).isEmpty())
        return request.body;
    QByteArray token = request.header("X-Desktop-Token").trimmed();
    const QByteArray authorization = request.header("Authorization").trimmed();
    if (authorization.startsWith("Bearer "))
        token = authorization.mid(7).trimmed();
    if (token.isEmpty())
        return request.body;
    body["token"] = QString::fromUtf8(token).toStdString();
    return json_bytes(body);
}

} // namespace

Relay::Relay(Server& server, TradeDesk& desk) : _server(server), _desk(desk) {
    server.route("POST", HTTP_PATH, Access::Token, [this](const Request& request) {
        return Response{.headers = {{"Content-Type", "application/json"}},
                        .body = _reply_to(with_header_token(request)).bytes};
    });
    QObject::connect(&_listener, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* connection = _listener.nextPendingConnection()) {
            QObject::connect(connection, &QTcpSocket::disconnected, connection,
                             &QObject::deleteLater);
            QObject::connect(connection, &QTcpSocket::readyRead,
                             [this, connection] { _serve(*connection); });
        }
    });
}

Result<> Relay::listen() {
    if (!_listener.listen(QHostAddress::LocalHost))
        return fail("The relay cannot listen: " + _listener.errorString());
    return {};
}

QString Relay::http_url() const {
    return _server.base_url() + HTTP_PATH;
}

namespace {

void send(QTcpSocket* connection, const Relay::ScriptedReply& reply) {
    if (!connection)
        return;
    connection->write(reply.bytes);
    if (reply.closes)
        connection->disconnectFromHost();
}

} // namespace

void Relay::_serve(QTcpSocket& connection) {
    if (!connection.canReadLine())
        return;
    const QByteArray line = connection.readLine();
    const QString command = first_text(parse_json(line).value_or(Json()), {"cmd"});
    ScriptedReply reply = _reply_to(line);
    if (_stalled.contains(command)) {
        _held.emplace_back(&connection, std::move(reply));
        return;
    }
    const auto delay = _delays.find(command);
    if (delay == _delays.end() || delay->second <= std::chrono::milliseconds(0)) {
        send(&connection, reply);
        return;
    }
    QTimer::singleShot(delay->second, &connection,
                       [socket = QPointer(&connection), reply] { send(socket, reply); });
}

void Relay::release() {
    _stalled.clear();
    for (auto& [connection, reply] : std::exchange(_held, {}))
        send(connection, reply);
}

Relay::ScriptedReply Relay::_reply_to(const QByteArray& request_bytes) {
    const Json request = parse_json(request_bytes).value_or(Json());
    _requests.push_back(request);
    if (!_script.empty()) {
        ScriptedReply scripted = std::move(_script.front());
        _script.pop_front();
        return scripted;
    }

    const Result<Json> data = _answer(request);
    Json reply{{"id", field(request, "id")}, {"ok", data.has_value()}};
    if (data)
        reply["data"] = *data;
    else
        reply["error"] = {{"code", data.error().code}, {"message", data.error().message}};
    return {json_bytes(reply) + '\n'};
}

Result<Json> Relay::_answer(const Json& request) {
    if (first_text(request, {"token"}) != _server.token())
        return fail("invalid token", "TOKEN_INVALID");
    const QString command = first_text(request, {"cmd"});
    if (command == "mt5.connect")
        return Json{{"session", SESSION}};
    if (first_text(request, {"session"}) != SESSION)
        return fail("session not found", "SESSION_NOT_FOUND");
    return _desk.answer(command, request);
}

} // namespace morvane::standin
