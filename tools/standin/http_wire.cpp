/*
 * Turns received bytes into a Request, and a Response into the bytes to send. parse_request keeps
 * no state and starts at the first byte on each call, so it can be called again with a longer
 * buffer until the request is complete.
 */
#include "standin/http_wire.h"

namespace morvane::standin {
namespace {

QByteArray reason_phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

std::optional<Request> parse_request(const QByteArray& received) {
    const QByteArray blank_line = "\r\n\r\n";
    const qsizetype head_size = received.indexOf(blank_line);
    if (head_size < 0)
        return std::nullopt;
    // Splitting at the line feed leaves a carriage return on the lines. trimmed() takes it off the
    // header values, and the part of the request line that it ends is not read.
    QByteArrayList lines = received.first(head_size).split('\n');
    const QByteArrayList request_line = lines.takeFirst().split(' ');
    const QUrl target = QUrl::fromEncoded(request_line.value(1));

    Request request;
    request.method = request_line.value(0);
    request.path = target.path();
    request.query = QUrlQuery(target);
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    request.body = received.mid(head_size + blank_line.size());
    // With a Content-Length of 5 and only "abc" received, 3 < 5 and the request is not complete
    // yet.
    if (request.body.size() < request.header("Content-Length").toLongLong())
        return std::nullopt;
    return request;
}

QByteArray serialize(const Response& response) {
    QByteArray wire = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reason_phrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        wire += name + ": " + value + "\r\n";
    // Without a length, the client knows the end of the body by the connection closing.
    if (response.announce_length)
        wire += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    return wire + "Connection: close\r\n\r\n" + response.body;
}

} // namespace morvane::standin
