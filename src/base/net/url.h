// Small rules for the base addresses and URLs that the services are reached by.
#pragma once

#include <QString>
#include <QUrl>

namespace morvane {

// Trimmed and without trailing slashes, the form in which bases are stored and compared.
QString normalized_base(const QString& base);

// The base followed by the path, with exactly one slash between them.
QUrl join_url(const QString& base, const QString& path);

// The same address with the scheme "wss" for https, else "ws".
QUrl websocket_url(QUrl http_url);

// An absolute http or https URL with a host.
bool is_http_url(const QUrl& url);

bool is_secure_url(const QUrl& url);

// The URL's port, else its scheme's default.
quint16 port_of(const QUrl& url);

// Scheme, host and port alike.
bool same_origin(const QUrl& a, const QUrl& b);

} // namespace morvane
