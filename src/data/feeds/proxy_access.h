// Where the selected data server is, and how a request to it identifies the user.
#pragma once

#include "base/net/http_message.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

namespace morvane {

// Asked for every request, so that a new token takes effect without a restart.
using TokenProvider = std::function<QString()>;

using QueryItems = QList<std::pair<QString, QString>>;

class ProxyAccess {
public:
    explicit ProxyAccess(TokenProvider token) : _token(std::move(token)) {}

    // Tells whether the base differs from the one before.
    bool set_api_base_url(const QString& api_base);
    const QString& api_base_url() const { return _api_base; }
    bool has_base() const { return !_api_base.isEmpty(); }

    // The data proxy's paths join the server's base, not its API base.
    QUrl proxy_url(const QString& path, const QueryItems& query = {}) const;

    HttpRequest get(const QUrl& url, const QByteArray& media_type = "application/json") const;
    HttpHeaders headers() const;

private:
    TokenProvider _token;
    QString _api_base;
};

} // namespace morvane
