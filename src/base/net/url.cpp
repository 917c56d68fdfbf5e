/*
 * Builds and compares service addresses; `is_secure_url` decides both the WebSocket scheme and the
 * default port, and `same_origin` relies on the latter.
 */
#include "base/net/url.h"

namespace morvane {

QString normalized_base(const QString& base) {
    QString text = base.trimmed();
    while (text.endsWith('/'))
        text.chop(1);
    return text;
}

QUrl join_url(const QString& base, const QString& path) {
    return QUrl(normalized_base(base) + (path.startsWith('/') ? path : '/' + path));
}

QUrl websocket_url(QUrl http_url) {
    http_url.setScheme(is_secure_url(http_url) ? "wss" : "ws");
    return http_url;
}

bool is_http_url(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == "http" || url.scheme() == "https");
}

bool is_secure_url(const QUrl& url) {
    return url.scheme() == "https" || url.scheme() == "wss";
}

quint16 port_of(const QUrl& url) {
    return static_cast<quint16>(url.port(is_secure_url(url) ? 443 : 80));
}

bool same_origin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           port_of(a) == port_of(b);
}

} // namespace morvane
