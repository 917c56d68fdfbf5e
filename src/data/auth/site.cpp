#include "data/auth/site.h"

#include "base/net/url.h"

namespace morvane {

Site::Site(const QString& base_url) : _base_url(normalized_base(base_url)) {}

QString Site::api_base_url() const {
    return api_base_for(_base_url);
}

QString api_base_for(const QString& base_url) {
    return normalized_base(base_url) + "/backend/api";
}

HttpHeaders make_desktop_headers(const QString& token) {
    HttpHeaders headers{{"User-Agent", "Morvane-Zell"}, {"Accept", "application/json"}};
    if (const QByteArray value = token.trimmed().toUtf8(); !value.isEmpty()) {
        headers.append({"X-User-Token", value});
        headers.append({"X-Desktop-Token", value});
        headers.append({"Authorization", "Bearer " + value});
    }
    return headers;
}

} // namespace morvane
