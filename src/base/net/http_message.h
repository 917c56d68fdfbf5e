// An HTTP request and its answer as plain values.
#pragma once

#include "base/core/time_units.h"
#include "base/net/net_error.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>
#include <utility>

namespace morvane {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The value of the first header of that name in any letter case; empty when there is none.
QByteArray header_value(const HttpHeaders& headers, const QByteArray& name);

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    HttpHeaders headers;
    QByteArray body;
    // For the whole exchange, redirects included.
    Millis timeout = 12s;
    // Starts the time-out anew whenever data arrives, as a long download needs.
    bool timeout_restarts_on_data = false;
    // A longer answer fails as TooLarge. It counts bytes after any content decoding.
    qint64 max_body_bytes = qint64{8} * 1024 * 1024;
    // A PEM file of the only authorities to trust; empty for the system's.
    QString pinned_ca_file;
    // Takes the body of a 2xx answer piece by piece, in place of HttpResponse::body, with the
    // announced total (0 when unknown). Returning false ends the request as Cancelled.
    std::function<bool(const QByteArray& piece, qint64 total)> body_sink;
};

struct HttpResponse {
    int status = 0;
    QString reason_phrase;
    HttpHeaders headers;
    QByteArray body;

    bool is_success() const { return status >= 200 && status < 300; }
    QByteArray header(const QByteArray& name) const { return header_value(headers, name); }
    bool operator==(const HttpResponse&) const = default;
};

// Every complete answer is a value, whatever its status; an error means that none arrived.
using HttpResult = NetResult<HttpResponse>;

} // namespace morvane
