#include "base/net/net_error.h"

namespace morvane {
namespace {

struct Wording {
    const char* code;
    const char* phrase;
};

Wording wording_of(NetFailure kind) {
    switch (kind) {
    case NetFailure::InvalidUrl:
        return {"NETWORK_INVALID_URL", "invalid address"};
    case NetFailure::Dns:
        return {"NETWORK_DNS", "host not found"};
    case NetFailure::Refused:
        return {"NETWORK_REFUSED", "connection refused"};
    case NetFailure::Unreachable:
        return {"NETWORK_UNREACHABLE", "network is unreachable"};
    case NetFailure::Tls:
        return {"NETWORK_TLS", "secure connection failed"};
    case NetFailure::Timeout:
        return {"NETWORK_TIMEOUT", "timed out"};
    case NetFailure::Reset:
        return {"NETWORK_RESET", "connection reset"};
    case NetFailure::TooLarge:
        return {"NETWORK_TOO_LARGE", "answer is too large"};
    case NetFailure::Protocol:
        return {"NETWORK_PROTOCOL", "protocol error"};
    case NetFailure::Cancelled:
        return {"NETWORK_CANCELLED", "cancelled"};
    case NetFailure::Other:
        break;
    }
    return {"NETWORK_ERROR", "network error"};
}

} // namespace

QString NetError::reason_code() const {
    return wording_of(kind).code;
}

NetError net_error(NetFailure kind, const QString& detail) {
    NetError error;
    error.kind = kind;
    error.message = wording_of(kind).phrase;
    if (!detail.isEmpty())
        error.message += ": " + detail;
    return error;
}

NetError socket_error(QAbstractSocket::SocketError error, const QString& socket_text) {
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return net_error(NetFailure::Dns);
    case QAbstractSocket::ConnectionRefusedError:
        return net_error(NetFailure::Refused);
    case QAbstractSocket::RemoteHostClosedError:
        return net_error(NetFailure::Reset);
    case QAbstractSocket::SocketTimeoutError:
        return net_error(NetFailure::Timeout);
    case QAbstractSocket::NetworkError:
        return net_error(NetFailure::Unreachable, socket_text);
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return net_error(NetFailure::Tls, socket_text);
    default:
        return net_error(NetFailure::Other, socket_text);
    }
}

} // namespace morvane
