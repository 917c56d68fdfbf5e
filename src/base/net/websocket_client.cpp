/*
 * Runs one WebSocket at a time. `open` builds a socket and starts the deadline, and
 * `_on_connected` turns that same timer into a watch for silence. Errors, time-outs and closes by
 * the peer meet in `_fail`, which drops the socket and queues `closed`. Signals to the owner go
 * through `_emit_later`, which compares generations so that those of a connection given up by
 * `close` are discarded.
 */
#include "base/net/websocket_client.h"

#include "base/net/tls.h"
#include "base/net/url.h"

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QWebSocket>

namespace morvane {
namespace {

// Qt reports every failed handshake as a refused connection, and its status only in the text.
int handshake_status(const QString& socket_text) {
    static const QRegularExpression status("status code: (\\d{3})");
    // Without a match the capture is empty and converts to 0, which the caller takes to mean that
    // no HTTP status is known.
    return status.match(socket_text).captured(1).toInt();
}

NetError connection_lost() {
    return net_error(NetFailure::Reset, "connection to remote host was lost");
}

} // namespace

WebSocketClient::WebSocketClient(QObject* parent) : QObject(parent) {
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, [this] { _fail(net_error(NetFailure::Timeout)); });
    // This timer runs only from `_on_connected` until `_drop_socket`, so `_socket` is set whenever
    // it fires.
    connect(&_ping, &QTimer::timeout, this, [this] { _socket->ping(); });
}

WebSocketClient::~WebSocketClient() {
    close();
}

void WebSocketClient::open(const WebSocketRequest& request) {
    // Starts a new generation before anything can fail, so a failure below is reported for this
    // call while the old connection's queued signals stay silent.
    close();
    _request = request;
    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || request.url.host().isEmpty() ||
        (scheme != "ws" && scheme != "wss")) {
        // No socket exists yet, which `_drop_socket` allows for; the caller still hears of the
        // failure through `closed`.
        _fail(net_error(NetFailure::InvalidUrl));
        return;
    }

    _socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(request.max_message_bytes));
    // The frame limit alone would not do, since many small frames can add up to one large message.
    _socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(request.max_message_bytes));
    if (is_secure_url(request.url)) {
        const auto tls = client_tls_configuration(request.pinned_ca_file);
        if (!tls) {
            _fail(tls.error());
            return;
        }
        _socket->setSslConfiguration(*tls);
    }

    QNetworkRequest handshake(request.url);
    for (const auto& [name, value] : request.headers)
        handshake.setRawHeader(name, value);
    _watch_socket();
    _deadline.start(request.connect_timeout);
    _socket->open(handshake);
}

void WebSocketClient::close() {
    // Counted up here and not in `_fail`, whose own queued `closed` must still pass the check in
    // `_emit_later`.
    ++_generation;
    _drop_socket();
}

bool WebSocketClient::send_text(const QString& text) {
    // The flag also vouches for the pointer: `_drop_socket` clears both together.
    if (!_is_open)
        return false;
    _socket->sendTextMessage(text);
    return true;
}

void WebSocketClient::_watch_socket() {
    connect(_socket, &QWebSocket::connected, this, &WebSocketClient::_on_connected);
    connect(_socket, &QWebSocket::pong, this, &WebSocketClient::_on_sign_of_life);
    connect(_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        _on_sign_of_life();
        _emit_later([this, text] { Q_EMIT text_received(text); });
    });
    connect(_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
        _on_sign_of_life();
        _emit_later([this, bytes] { Q_EMIT binary_received(bytes); });
    });
    connect(_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &WebSocketClient::_on_socket_error);
    // A failed connect says "disconnected" before it says why, so only an open socket ends here.
    connect(_socket, &QWebSocket::disconnected, this, [this] {
        if (_is_open)
            _on_socket_error(QAbstractSocket::RemoteHostClosedError);
    });
}

void WebSocketClient::_on_connected() {
    _is_open = true;
    // The connect deadline has to stop even when no silence time-out takes its place, or it would
    // end a working connection.
    _deadline.stop();
    _on_sign_of_life();
    if (_request.ping_interval.count() > 0)
        _ping.start(_request.ping_interval);
    _emit_later([this] { Q_EMIT opened(); });
}

void WebSocketClient::_on_sign_of_life() {
    // Starting a running timer again pushes its end back, so each message or pong grants the full
    // time anew.
    if (_request.silence_timeout.count() > 0)
        _deadline.start(_request.silence_timeout);
}

void WebSocketClient::_on_socket_error(QAbstractSocket::SocketError error) {
    if (_is_open) {
        // The close code tells a message over the size limit from an ordinary loss.
        const bool too_large = _socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData;
        _fail(too_large ? net_error(NetFailure::TooLarge) : connection_lost());
    } else if (const int status = handshake_status(_socket->errorString())) {
        NetError refusal =
            net_error(NetFailure::Protocol, "handshake answered HTTP " + QString::number(status));
        refusal.http_status = status;
        _fail(refusal);
    } else {
        _fail(socket_error(error, _socket->errorString()));
    }
}

void WebSocketClient::_fail(NetError error) {
    // Read before `_drop_socket` clears the flag: text can have gone out only after the handshake
    // succeeded.
    error.may_have_been_sent = _is_open;
    _drop_socket();
    _emit_later([this, error] { Q_EMIT closed(error); });
}

void WebSocketClient::_drop_socket() {
    _deadline.stop();
    _ping.stop();
    _is_open = false;
    // Taking the pointer out first makes a repeated call harmless, as when `close` follows
    // `_fail`.
    if (auto* socket = std::exchange(_socket, nullptr)) {
        // Its handler may be running. Its destructor says goodbye to a peer that still listens.
        socket->disconnect(this);
        socket->deleteLater();
    }
}

// Keeps handlers out of the socket's own stack frames, and silent once `close` was called.
void WebSocketClient::_emit_later(std::function<void()> emit_signal) {
    // The generation is copied now and compared on delivery: a signal queued at 3 is dropped if
    // `close` has since made it 4.
    auto guarded = [this, generation = _generation, emit_signal = std::move(emit_signal)] {
        if (generation == _generation)
            emit_signal();
    };
    QMetaObject::invokeMethod(this, std::move(guarded), Qt::QueuedConnection);
}

} // namespace morvane
