// One WebSocket connection at a time, with time-outs and one way of saying that it has ended.
#pragma once

#include "base/net/http_message.h"

#include <QObject>
#include <QTimer>

class QWebSocket;

namespace morvane {

struct WebSocketRequest {
    QUrl url;
    HttpHeaders headers;
    Millis connect_timeout = 10s;
    // Ends the connection as Timeout when no message or pong comes for this long; 0 for never.
    Millis silence_timeout{0};
    // 0 sends no pings.
    Millis ping_interval{0};
    qint64 max_message_bytes = qint64{8} * 1024 * 1024;
    // A PEM file of the only authorities to trust; empty for the system's.
    QString pinned_ca_file;
};

// Belongs to the thread that made it; reconnecting is its owner's decision. Signals come from the
// event loop, never from within a call, and their handlers may open, close or destroy the client.
class WebSocketClient : public QObject {
    Q_OBJECT

public:
    explicit WebSocketClient(QObject* parent = nullptr);
    ~WebSocketClient() override;

    // Replaces any earlier connection.
    void open(const WebSocketRequest& request);
    // No signal of this connection follows, not even `closed`.
    void close();
    bool is_open() const { return _is_open; }

    // False when the connection is not open; nothing was sent then.
    bool send_text(const QString& text);

Q_SIGNALS:
    void opened();
    void text_received(const QString& text);
    void binary_received(const QByteArray& bytes);
    // The connection could not be opened, or was lost or closed by the peer. Once for each `open`.
    void closed(const morvane::NetError& error);

private:
    void _watch_socket();
    void _on_connected();
    void _on_sign_of_life();
    void _on_socket_error(QAbstractSocket::SocketError error);
    void _fail(NetError error);
    void _drop_socket();
    void _emit_later(std::function<void()> emit_signal);

    QWebSocket* _socket = nullptr;
    WebSocketRequest _request;
    QTimer _deadline{this};
    QTimer _ping{this};
    quint64 _generation = 0;
    bool _is_open = false;
};

} // namespace morvane
