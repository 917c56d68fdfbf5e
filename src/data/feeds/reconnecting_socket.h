// A WebSocket that stays up: it reopens after every loss, waiting longer each time it fails.
#pragma once

#include "base/core/scheduler.h"
#include "base/net/websocket_client.h"

#include <QObject>
#include <functional>

namespace morvane {

class ReconnectingSocket : public QObject {
    Q_OBJECT

public:
    // Asked before each attempt, since the token and the point to resume from may have changed.
    using RequestFactory = std::function<WebSocketRequest()>;

    ReconnectingSocket(Scheduler& scheduler, RequestFactory make_request);

    // Replaces the connection, if there is one.
    void open();
    // No signal follows.
    void close();
    bool is_open() const { return _socket.is_open(); }

Q_SIGNALS:
    void message_received(const QByteArray& utf8);
    // An attempt did not get through; not emitted for the loss of an open connection.
    void connect_failed();

private:
    void _attempt();
    void _on_closed(const NetError& error);

    RequestFactory _make_request;
    WebSocketClient _socket;
    Timer _retry;
    Millis _retry_delay{0};
    bool _got_through = false;
};

} // namespace morvane
