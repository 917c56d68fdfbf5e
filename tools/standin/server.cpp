#include "standin/server.h"

#include "standin/http_wire.h"

#include <QCoreApplication>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace morvane::standin {
namespace {

constexpr qint64 MAX_REQUEST_BYTES = qint64{32} * 1024 * 1024;

std::unique_ptr<QTcpServer> make_listener(const std::optional<QSslConfiguration>& tls) {
    if (!tls)
        return std::make_unique<QTcpServer>();
    auto listener = std::make_unique<QSslServer>();
    listener->setSslConfiguration(*tls);
    return listener;
}

bool is_handshake(const Request& request) {
    return request.header("Upgrade").toLower() == "websocket";
}

bool path_matches(const QString& pattern, const QString& path) {
    return pattern.endsWith('*') ? path.startsWith(pattern.chopped(1)) : path == pattern;
}

QByteArrayList tokens_of(const Request& request) {
    const QByteArray bearer = "Bearer ";
    QByteArrayList tokens{request.header("X-User-Token"), request.header("X-Desktop-Token"),
                          request.header("Authorization").mid(bearer.size())};
    tokens.removeAll(QByteArray());
    return tokens;
}

void send_and_close(QTcpSocket& connection, const QByteArray& bytes) {
    connection.write(bytes);
    connection.disconnectFromHost();
}

} // namespace

Server::Server(QString token, const std::optional<QSslConfiguration>& tls)
    : _token(std::move(token)), _secure(tls.has_value()), _listener(make_listener(tls)) {
    connect(_listener.get(), &QTcpServer::pendingConnectionAvailable, this, &Server::_accept);
}

Server::~Server() {
    // The routes' owners are gone by now, and must not hear their sockets close.
    for (QWebSocket* socket : _sockets({})) {
        socket->blockSignals(true);
        delete socket;
    }
}

void Server::route(const QByteArray& method, const QString& path, Access access, Handler handler) {
    _routes.push_back({method, path, access, std::move(handler), nullptr});
}

void Server::socket_route(const QString& path, Access access, SocketHandler handler) {
    _routes.push_back({"GET", path, access, nullptr, std::move(handler)});
}

Result<> Server::listen(quint16 port) {
    if (!_listener->listen(QHostAddress::LocalHost, port)) {
        return fail("Cannot listen on port " + QString::number(port) + ": " +
                    _listener->errorString());
    }
    _port = _listener->serverPort();
    return {};
}

void Server::shut_down() {
    _listener->close();
    drop_sockets();
    for (QTcpSocket* connection : _listener->findChildren<QTcpSocket*>()) {
        // A connection still shaking hands would time out later, while nothing listens, which
        // the TLS server does not survive; it is let go now as a failed handshake.
        auto* tls = qobject_cast<QSslSocket*>(connection);
        const bool handshaking = tls && !tls->isEncrypted();
        connection->abort();
        if (handshaking)
            Q_EMIT tls->errorOccurred(QAbstractSocket::RemoteHostClosedError);
    }
}

QString Server::base_url() const {
    return (_secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + QString::number(_port);
}

void Server::drop_stalled_requests() {
    for (const QPointer<QTcpSocket>& connection : std::exchange(_stalled, {})) {
        if (connection)
            connection->abort();
    }
}

void Server::drop_sockets(const QString& path_prefix) {
    for (QWebSocket* socket : _sockets(path_prefix))
        socket->abort();
}

int Server::open_sockets(const QString& path_prefix) const {
    return static_cast<int>(std::ranges::count_if(_sockets(path_prefix), &QWebSocket::isValid));
}

int Server::request_count(const QString& path_prefix) const {
    int count = 0;
    for (const auto& [path, requests] : _requests_by_path.asKeyValueRange())
        count += path.startsWith(path_prefix) ? requests : 0;
    return count;
}

void Server::_accept() {
    while (QTcpSocket* connection = _listener->nextPendingConnection()) {
        // Each answer goes out as it is written, as a gateway's would: with Nagle's wait on,
        // every second frame of a burst sat out the client's delayed acknowledgement.
        connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(connection, &QTcpSocket::disconnected, this,
                [connection] { connection->deleteLater(); });
        connect(connection, &QTcpSocket::readyRead, this,
                [this, connection] { _on_readable(*connection); });
    }
}

void Server::_on_readable(QTcpSocket& connection) {
    // A TLS connection can still report bytes read in the turn in which it was closed.
    if (!connection.isOpen())
        return;
    if (connection.bytesAvailable() > MAX_REQUEST_BYTES) {
        connection.abort();
        return;
    }
    // Only peeked at, because QWebSocketServer has to read a handshake for itself.
    const auto request = parse_request(connection.peek(connection.bytesAvailable()));
    if (!request)
        return;
    disconnect(&connection, &QTcpSocket::readyRead, this, nullptr);
    ++_requests_by_path[request->path];
    Q_EMIT request_received(*request);
    if (const auto fault = _faults.take(*request))
        _apply(*fault, connection, *request);
    else
        _serve(connection, *request);
}

void Server::_apply(const Fault& fault, QTcpSocket& connection, const Request& request) {
    if (const auto* answer = std::get_if<fault::Answer>(&fault)) {
        send_and_close(connection, serialize(answer->response));
    } else if (const auto* delay = std::get_if<fault::Delay>(&fault)) {
        QTimer::singleShot(delay->time, &connection,
                           [this, &connection, request] { _serve(connection, request); });
    } else if (std::holds_alternative<fault::CutBody>(fault)) {
        const Response response = _answer(request);
        send_and_close(connection, serialize(response).chopped((response.body.size() + 1) / 2));
    } else if (std::holds_alternative<fault::Drop>(fault)) {
        connection.abort();
    } else {
        _stalled.emplace_back(&connection);
    }
}

void Server::_serve(QTcpSocket& connection, const Request& request) {
    if (connection.state() != QAbstractSocket::ConnectedState)
        return;
    const Route* route = _find_route(request);
    if (route && route->socket_handler && !_refusal(route, request))
        _upgrade(connection, request, route->socket_handler);
    else
        send_and_close(connection, serialize(_answer(request)));
}

Response Server::_answer(const Request& request) const {
    const Route* route = _find_route(request);
    if (const auto refusal = _refusal(route, request))
        return *refusal;
    return route->handler ? route->handler(request) : Response{.status = 400};
}

void Server::_upgrade(QTcpSocket& connection, const Request& request,
                      const SocketHandler& handler) {
    auto* upgrader = new QWebSocketServer({}, QWebSocketServer::NonSecureMode, &connection);
    const auto on_upgraded = [this, &connection, upgrader, request, handler] {
        QWebSocket* socket = upgrader->nextPendingConnection();
        socket->setParent(this);
        // Qt leaves the TCP connection with its old owner, which would keep it for ever.
        connection.disconnect(this);
        connection.setParent(socket);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        handler(*socket, request);
    };
    connect(upgrader, &QWebSocketServer::newConnection, this, on_upgraded);
    upgrader->handleConnection(&connection);
    // Qt reads the handshake in a queued call, by which time the client may have closed the
    // connection; Qt then peeks at a closed socket and warns. The whole request is here already,
    // so the handshake is read at once.
    QCoreApplication::sendPostedEvents(upgrader, QEvent::MetaCall);
}

const Server::Route* Server::_find_route(const Request& request) const {
    const auto found = std::find_if(_routes.rbegin(), _routes.rend(), [&](const Route& route) {
        return route.method == request.method && path_matches(route.path, request.path) &&
               is_handshake(request) == static_cast<bool>(route.socket_handler);
    });
    return found == _routes.rend() ? nullptr : &*found;
}

std::optional<Response> Server::_refusal(const Route* route, const Request& request) const {
    if (!route)
        return error_response(404, "NOT_FOUND", "The stand-in has no such route.");
    const QByteArrayList tokens = tokens_of(request);
    if (tokens.isEmpty() && route->access == Access::Token)
        return error_response(401, "TOKEN_MISSING", "No desktop token was sent.");
    if (tokens.count(_token.toUtf8()) != tokens.size())
        return error_response(401, "TOKEN_INVALID", "The desktop token is not valid.");
    return std::nullopt;
}

QList<QWebSocket*> Server::_sockets(const QString& path_prefix) const {
    auto sockets = findChildren<QWebSocket*>(Qt::FindDirectChildrenOnly);
    sockets.removeIf([&](const QWebSocket* socket) {
        return !socket->requestUrl().path().startsWith(path_prefix);
    });
    return sockets;
}

} // namespace morvane::standin
