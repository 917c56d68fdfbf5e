#include "trading/desktop_api/gateway_urls.h"

#include "base/core/text.h"
#include "base/net/url.h"
#include "base/platform/assets.h"
#include "trading/model/trade_session.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace morvane {
namespace {

constexpr int NO_PORT = 0;
const QList<int> PUBLIC_HOST_PORTS{NO_PORT, 80, 443, 18080, BROKER_GATEWAY_PUBLIC_TLS_PORT};
const QList<int> LAN_HOST_PORTS{NO_PORT, 80, 8001};

QString with_scheme(QString text, const QString& scheme = "http") {
    if (text.isEmpty() || text.contains("://"))
        return text;
    while (text.startsWith('/'))
        text.remove(0, 1);
    return scheme + "://" + text;
}

} // namespace

// A URL cut into pieces that keep their spelling. QUrl would re-encode a ticket in the query, and
// refuse the whole address over a mistyped port.
struct GatewayUrls::Address {
    QString scheme;
    QString authority;
    QString host;
    int port = NO_PORT;
    QString path;
    QString query_and_fragment;

    static std::optional<Address> parse(const QString& url) {
        static const QRegularExpression pattern(
            R"(^([a-zA-Z][\w+.-]*)://((?:[^/?#]*@)?(?:\[([^/?#\]]*)\]|([^/?#:\[\]]*))(?::([^/?#]*))?))"
            R"((/[^?#]*)?([?#].*)?$)");
        const QRegularExpressionMatch match = pattern.match(url);
        if (!match.hasMatch())
            return std::nullopt;
        return Address{.scheme = match.captured(1).toLower(),
                       .authority = match.captured(2),
                       .host = text_or(match.captured(3), match.captured(4)).toLower(),
                       .port = match.captured(5).toUShort(),
                       .path = match.captured(6),
                       .query_and_fragment = match.captured(7)};
    }

    QString origin() const { return scheme + "://" + authority; }
    QString moved_to(const QString& new_origin) const {
        return new_origin + path + query_and_fragment;
    }
};

GatewayDeployment packaged_gateway_deployment() {
    return {.public_host = "gateway.morvane.invalid",
            .lan_host = "gateway.lan.morvane.invalid",
            .internal_hosts = {"::1", "127.0.0.1", "0.0.0.0", "localhost", BROKER_GATEWAY_HOST,
                               "broker_gateway", "mv-broker", "mv_broker", "morvane-broker",
                               "morvane_broker"},
            .ca_cert_path = asset_folders().packaged + "/certs/morvane_broker_ca.pem"};
}

QString GatewayUrls::public_http_base() const {
    return format_text("https://{}:{}", _deployment.public_host, _deployment.public_tls_port);
}

QString GatewayUrls::default_session_open_url() const {
    return public_http_base() + BROKER_GATEWAY_SESSION_OPEN_PATH;
}

QString GatewayUrls::normalize_broker_gateway_http_base(const QString& value,
                                                        WhenEmpty empty) const {
    const QString text = value.trimmed();
    if (text.isEmpty())
        return empty == WhenEmpty::UsePublicGateway ? public_http_base() : QString();
    const auto address = Address::parse(with_scheme(text));
    if (!address)
        return normalized_base(text);
    if (_is_internal(*address))
        return public_http_base();

    QString path = normalized_base(address->path);
    if (const QString open_path = normalized_base(BROKER_GATEWAY_SESSION_OPEN_PATH);
        path.endsWith(open_path))
        path.chop(open_path.size());
    return normalized_base(address->origin() + path);
}

QString GatewayUrls::normalize_broker_gateway_session_open_url(const QString& direct_url,
                                                               const QString& gateway_base_url,
                                                               WhenEmpty empty) const {
    QString url = direct_url.trimmed();
    if (url.isEmpty()) {
        const QString base = normalize_broker_gateway_http_base(gateway_base_url, empty);
        if (base.isEmpty())
            return {};
        url = base + BROKER_GATEWAY_SESSION_OPEN_PATH;
    }
    auto address = Address::parse(with_scheme(url));
    if (!address)
        return direct_url;
    if (address->path.isEmpty() || address->path == "/")
        address->path = BROKER_GATEWAY_SESSION_OPEN_PATH;
    return address->moved_to(_is_internal(*address) ? public_http_base() : address->origin());
}

QString
GatewayUrls::normalize_broker_gateway_session_reconnect_url(const QString& reconnect_url,
                                                            const QString& session_open_url) const {
    const QString url = text_or(reconnect_url.trimmed(), BROKER_GATEWAY_SESSION_RECONNECT_PATH);
    if (url.startsWith('/'))
        return _origin_of(session_open_url).origin() + url;
    auto address = Address::parse(with_scheme(url));
    if (!address)
        return url;
    if (!_is_internal(*address))
        return with_scheme(url);
    address->path = text_or(address->path, BROKER_GATEWAY_SESSION_RECONNECT_PATH);
    return address->moved_to(public_http_base());
}

QString GatewayUrls::normalize_broker_gateway_socket_url(const QString& socket_url,
                                                         const QString& session_open_url) const {
    const QString url = socket_url.trimmed();
    if (url.isEmpty())
        return {};
    Address origin = _origin_of(session_open_url);
    origin.scheme = origin.scheme == "https" ? "wss" : "ws";
    if (url.startsWith('/'))
        return origin.origin() + url;

    const QString absolute = with_scheme(url, origin.scheme);
    const auto address = Address::parse(absolute);
    if (!address)
        return url;
    const bool is_ours =
        address->host.isEmpty() || address->host == origin.host || _is_internal(*address);
    return is_ours ? address->moved_to(origin.origin()) : absolute;
}

bool GatewayUrls::is_secure_broker_gateway_endpoint(const QString& url) const {
    // Read by the parser that makes the connection, so that both see the same host.
    const QUrl parsed(url.trimmed());
    return is_secure_url(parsed) && parsed.host() == _deployment.public_host &&
           port_of(parsed) == _deployment.public_tls_port;
}

Result<QString> GatewayUrls::pinned_ca_file_for_url(const QString& url) const {
    if (!is_secure_broker_gateway_endpoint(url))
        return QString();
    const QFileInfo file(_deployment.ca_cert_path);
    if (!file.isFile())
        return fail("Morvane broker gateway CA certificate is missing: " + file.absoluteFilePath());
    return file.absoluteFilePath();
}

bool GatewayUrls::_is_internal(const Address& address) const {
    if (address.host.isEmpty())
        return false;
    if (_deployment.internal_hosts.contains(address.host))
        return true;
    if (address.host == _deployment.public_host)
        return PUBLIC_HOST_PORTS.contains(address.port);
    return address.host == _deployment.lan_host && LAN_HOST_PORTS.contains(address.port);
}

GatewayUrls::Address GatewayUrls::_origin_of(const QString& session_open_url) const {
    const auto origin = Address::parse(normalize_broker_gateway_session_open_url(session_open_url));
    if (origin && !origin->authority.isEmpty())
        return *origin;
    return Address::parse(public_http_base()).value_or(Address());
}

} // namespace morvane
