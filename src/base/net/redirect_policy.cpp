/*
 * Turns a redirect answer into the next request: it copies the old one, resolves `Location`
 * against its URL, and strips headers once the origin changes.
 */
#include "base/net/redirect_policy.h"

#include "base/net/url.h"

namespace morvane {
namespace {

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool may_be_secret(const std::pair<QByteArray, QByteArray>& header) {
    const QByteArray name = header.first.toLower();
    return name != "user-agent" && name != "accept";
}

} // namespace

std::optional<HttpRequest> redirected_request(const HttpRequest& request,
                                              const HttpResponse& answer) {
    const QByteArray location = answer.header("Location");
    if (request.method != "GET" || !is_redirect(answer.status) || location.isEmpty())
        return std::nullopt;
    HttpRequest next = request;
    next.url = request.url.resolved(QUrl::fromEncoded(location));
    if (!is_http_url(next.url) || (is_secure_url(request.url) && !is_secure_url(next.url)))
        return std::nullopt;
    if (!same_origin(request.url, next.url))
        next.headers.removeIf(may_be_secret);
    return next;
}

} // namespace morvane
