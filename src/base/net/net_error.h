// Why a network operation failed, in the same terms for HTTP, WebSocket and plain TCP.
#pragma once

#include "base/core/result.h"

#include <QAbstractSocket>
#include <QString>

#include <expected>

namespace morvane {

enum class NetFailure {
    InvalidUrl,
    Dns,
    Refused,
    Unreachable,
    Tls,
    Timeout,
    Reset,
    TooLarge,
    Protocol,
    Cancelled,
    Other,
};

struct NetError {
    NetFailure kind = NetFailure::Other;
    // Opens with a fixed English phrase ("timed out", "connection refused", "connection reset",
    // ...), because callers sort failures by their words. It never holds a URL or a header.
    QString message;
    // False only when the peer cannot have seen the request, so that sending it again is safe.
    bool may_have_been_sent = false;
    // The status with which a server turned a WebSocket handshake down, else 0.
    int http_status = 0;

    // "NETWORK_TIMEOUT", "NETWORK_DNS", "NETWORK_REFUSED", ...
    QString reason_code() const;
    Error to_error() const { return {message, reason_code()}; }
    bool operator==(const NetError&) const = default;
};

template <typename T>
using NetResult = std::expected<T, NetError>;

// An error whose message is the kind's phrase, followed by the detail when there is one.
NetError net_error(NetFailure kind, const QString& detail = {});

// The failure that a Qt socket reports, with the socket's own text where that adds something.
NetError socket_error(QAbstractSocket::SocketError error, const QString& socket_text);

} // namespace morvane
