// Asks a remote account's relay to connect its MetaTrader terminal with the terminal's own login,
// over HTTP or over a line of JSON on TCP. Both block, so they are for workers; no failure
// escapes as an exception, and the user's broker password never travels in a probe.
#pragma once

#include "base/core/time_units.h"

#include <QString>
#include <optional>
#include <stop_token>

namespace morvane {

inline constexpr int DEFAULT_PROXY_PORT = 8900;
inline constexpr int REMOTE_PROXY_CONNECT_TIMEOUT_MS = 30000;
// For the whole reply, so that a relay that trickles cannot hold the probe.
inline constexpr Millis REMOTE_PROXY_SOCKET_TIMEOUT = 35s;
inline constexpr qint64 REMOTE_PROXY_MAX_REPLY_BYTES = 1048576;

struct ProbeResult {
    bool ok = false;
    std::optional<QString> session;
    QString error;
};

struct ProbeRequest {
    QString login;
    QString server;
    // Stands in for the password: the terminal uses its own login.
    QString placeholder_password;
    Millis connect_timeout = 8s;
    Millis reply_timeout = REMOTE_PROXY_SOCKET_TIMEOUT;
};

ProbeResult proxy_mt5_connect_probe_http(const QString& relay_url, const QString& desktop_token,
                                         const ProbeRequest& request,
                                         const std::stop_token& stop = {});
ProbeResult proxy_mt5_connect_probe(const QString& host, int port, const QString& token,
                                    const ProbeRequest& request, const std::stop_token& stop = {});

// "host:9100" gives the host and the port; without a usable port, 8900.
struct HostPort {
    QString host;
    int port = DEFAULT_PROXY_PORT;
    bool operator==(const HostPort&) const = default;
};
HostPort parse_host_port(const QString& text);

} // namespace morvane
