/*
 * Turns the configured API base into data proxy addresses and builds requests that carry the
 * user's headers. The token provider is called each time headers are made.
 */
#include "data/feeds/proxy_access.h"

#include "base/net/url.h"
#include "data/auth/site.h"

#include <QUrlQuery>

namespace morvane {

bool ProxyAccess::set_api_base_url(const QString& api_base) {
    const QString base = normalized_base(api_base);
    // Both sides are compared in normalised form, so another spelling of the same base does not
    // count as a change.
    return std::exchange(_api_base, base) != base;
}

QUrl ProxyAccess::proxy_url(const QString& path, const QueryItems& query) const {
    const QString api_suffix = "/backend/api";
    const bool has_suffix = _api_base.endsWith(api_suffix);
    QUrl url = join_url(has_suffix ? _api_base.chopped(api_suffix.size()) : _api_base, path);

    // QUrlQuery alone would leave "+" and "%" as they are, and brokers put both into symbols.
    QUrlQuery encoded;
    // A symbol such as "EURUSD+" is sent as "EURUSD%2B".
    for (const auto& [name, value] : query)
        encoded.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(encoded);
    return url;
}

HttpRequest ProxyAccess::get(const QUrl& url, const QByteArray& media_type) const {
    HttpRequest request{.url = url, .headers = headers()};
    // Drops the default entry first, so that only the requested media type is sent.
    request.headers.removeIf([](const auto& header) { return header.first == "Accept"; });
    request.headers.append({"Accept", media_type});
    return request;
}

HttpHeaders ProxyAccess::headers() const {
    return make_desktop_headers(_token());
}

} // namespace morvane
