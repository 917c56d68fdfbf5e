// Brings the broker gateway's addresses into the form in which they can be reached from outside its
// deployment, and says which of them are pinned to its own certificate authority.
#pragma once

#include "base/core/result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace morvane {

inline const QString BROKER_GATEWAY_SESSION_OPEN_PATH = "/api/v1/sessions/open/";
inline const QString BROKER_GATEWAY_SESSION_RECONNECT_PATH = "/api/v1/sessions/reconnect/";
inline constexpr int BROKER_GATEWAY_PUBLIC_TLS_PORT = 18443;

// Where the gateway runs. Hosts are in lower case.
struct GatewayDeployment {
    QString public_host;
    int public_tls_port = BROKER_GATEWAY_PUBLIC_TLS_PORT;
    QString lan_host;
    QStringList internal_hosts; // These mean the gateway on any port.
    QString ca_cert_path;
};

// The deployment that the program ships with.
GatewayDeployment packaged_gateway_deployment();

// What an empty address gives.
enum class WhenEmpty { StayEmpty, UsePublicGateway };

// An address without a scheme is taken as "http", and one that cannot be parsed comes back as it
// is.
class GatewayUrls {
public:
    explicit GatewayUrls(GatewayDeployment deployment) : _deployment(std::move(deployment)) {}

    QString public_http_base() const;
    QString default_session_open_url() const;

    // Without the session-open path, a query or a trailing slash.
    QString normalize_broker_gateway_http_base(const QString& value,
                                               WhenEmpty empty = WhenEmpty::StayEmpty) const;
    // The direct URL wins over the base.
    QString normalize_broker_gateway_session_open_url(const QString& direct_url,
                                                      const QString& gateway_base_url = {},
                                                      WhenEmpty empty = WhenEmpty::StayEmpty) const;
    // These two take what the gateway answered when the session was opened.
    QString normalize_broker_gateway_session_reconnect_url(const QString& reconnect_url,
                                                           const QString& session_open_url) const;
    QString normalize_broker_gateway_socket_url(const QString& socket_url,
                                                const QString& session_open_url) const;

    bool is_secure_broker_gateway_endpoint(const QString& url) const;
    // For the `pinned_ca_file` of a request or socket: empty when the system's authorities apply.
    // Fails when the URL is pinned and the file is missing.
    Result<QString> pinned_ca_file_for_url(const QString& url) const;

private:
    struct Address;

    bool _is_internal(const Address& address) const;
    Address _origin_of(const QString& session_open_url) const;

    GatewayDeployment _deployment;
};

} // namespace morvane
