// The stand-in's HTTP and WebSocket server: a loopback port, routes, the token check and faults.
#pragma once

#include "base/core/result.h"
#include "standin/faults.h"
#include "standin/message.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;

namespace morvane::standin {

// A wrong token is refused on every route; this says whether a missing one is.
enum class Access { Public, Token };

// Serves from the event loop of the thread that made it.
class Server : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<Response(const Request&)>;
    // The server owns the socket and deletes it when it closes: make it the parent or the
    // connection context of whatever serves it.
    using SocketHandler = std::function<void(QWebSocket&, const Request&)>;

    // With a TLS configuration it speaks https and wss.
    explicit Server(QString token, const std::optional<QSslConfiguration>& tls = std::nullopt);
    ~Server() override;

    // A path that ends in "*" stands for all that start with the rest. The route added last wins.
    void route(const QByteArray& method, const QString& path, Access access, Handler handler);
    void socket_route(const QString& path, Access access, SocketHandler handler);

    // Port 0 takes a free one.
    Result<> listen(quint16 port = 0);
    // Goes away like a crashed server; `listen(port())` brings it back.
    void shut_down();

    quint16 port() const { return _port; }
    QString base_url() const;
    const QString& token() const { return _token; }

    FaultScript& faults() { return _faults; }
    // Hangs up on the requests that a Stall has left unanswered.
    void drop_stalled_requests();
    // Cuts the open WebSockets whose path starts with the prefix.
    void drop_sockets(const QString& path_prefix = {});
    int open_sockets(const QString& path_prefix = {}) const;
    // Requests and handshakes so far whose path starts with the prefix, answered or not.
    int request_count(const QString& path_prefix = {}) const;

Q_SIGNALS:
    void request_received(const morvane::standin::Request& request);

private:
    struct Route {
        QByteArray method;
        QString path;
        Access access;
        Handler handler;
        SocketHandler socket_handler;
    };

    void _accept();
    void _on_readable(QTcpSocket& connection);
    void _apply(const Fault& fault, QTcpSocket& connection, const Request& request);
    void _serve(QTcpSocket& connection, const Request& request);
    Response _answer(const Request& request) const;
    void _upgrade(QTcpSocket& connection, const Request& request, const SocketHandler& handler);
    const Route* _find_route(const Request& request) const;
    std::optional<Response> _refusal(const Route* route, const Request& request) const;
    QList<QWebSocket*> _sockets(const QString& path_prefix) const;

    QString _token;
    bool _secure;
    quint16 _port = 0;
    std::vector<Route> _routes;
    FaultScript _faults;
    std::vector<QPointer<QTcpSocket>> _stalled;
    QHash<QString, int> _requests_by_path;
    std::unique_ptr<QTcpServer> _listener;
};

} // namespace morvane::standin
