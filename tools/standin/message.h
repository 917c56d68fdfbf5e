// The requests that the stand-in's routes take and the answers they give.
#pragma once

#include "base/core/json.h"
#include "base/net/http_message.h"

#include <QUrlQuery>

namespace morvane::standin {

struct Request {
    QByteArray method;
    QString path;
    QUrlQuery query;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const { return header_value(headers, name); }
    // The decoded value of a query parameter; empty when it is absent.
    QString parameter(const QString& name) const {
        return query.queryItemValue(name, QUrl::FullyDecoded);
    }
};

struct Response {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // Without it the body ends where the connection closes.
    bool announce_length = true;
};

Response json_response(const Json& body, int status = 200);

// The site's form of a refusal: {"ok": false, "reason_code": ..., "message": ...}.
Response error_response(int status, const QString& reason_code, const QString& message);

} // namespace morvane::standin
