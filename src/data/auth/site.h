// The site that was chosen at start, and how a request identifies itself to it.
#pragma once

#include "base/net/http_message.h"

#include <QString>

namespace morvane {

// Fixed for the life of the process: choosing another data server does not change it.
class Site {
public:
    explicit Site(const QString& base_url);

    // Without a trailing slash.
    const QString& get_auth_base_url() const { return _base_url; }
    // Serves as the API base until a data server is chosen.
    QString api_base_url() const;
    // Empty when there is no base.

private:
    QString _base_url;
};

// The API base of a site or of a data server.
QString api_base_for(const QString& base_url);

// "User-Agent" and "Accept", and the token's three headers when there is a token.
HttpHeaders make_desktop_headers(const QString& token);

} // namespace morvane
