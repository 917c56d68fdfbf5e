#include "data/auth/token_verification.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "base/net/http_client.h"
#include "base/net/url.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr qsizetype MAX_REASON_LENGTH = 200;

bool fits_in_a_header(const QString& token) {
    return std::ranges::all_of(token, [](QChar c) { return c >= u' ' && c <= u'~'; });
}

VerifyResult rejection(const QString& reason) {
    return fail(text_or(first_code_points(reason, MAX_REASON_LENGTH), "This token is not valid."),
                TOKEN_INVALID);
}

VerifyResult verdict_of(const HttpResponse& answer) {
    const Json body = parse_json(answer.body).value_or(Json());
    const QString reason = first_text(body, {"reason", "message", "error", "detail"});
    if (answer.status == 401 || answer.status == 403)
        return rejection(reason);
    if (!answer.is_success())
        return fail(format_text("The server could not check the token (HTTP {}).", answer.status),
                    "SERVER_ERROR");

    const Json& ok = field(body, "ok");
    if (!ok.is_null())
        return is_truthy(ok) ? VerifyResult() : rejection(reason);
    // A 200 alone proves nothing: a hotel's login page answers that to everything.
    if (!is_truthy(first_truthy(body, {"user", "email"})))
        return fail("The server's answer was not understood.", "BAD_RESPONSE");
    return {};
}

} // namespace

VerifyResult verify_desktop_token(const Site& site, const QString& token,
                                  const std::stop_token& stop, Millis timeout) {
    if (token.trimmed().isEmpty())
        return fail("Enter your desktop token.", TOKEN_MISSING);
    if (!fits_in_a_header(token.trimmed()))
        return rejection({});

    const HttpRequest request{.url = join_url(site.get_auth_base_url(), "api/desktop/auth/me"),
                              .headers = make_desktop_headers(token),
                              .timeout = timeout};
    const HttpResult answer = http_call(request, stop);
    if (!answer)
        return fail(site_unreachable(answer.error().to_error()));
    return verdict_of(*answer);
}

Error site_unreachable(const Error& cause) {
    return {format_text("The server could not be reached ({}).", cause.message), cause.code};
}

} // namespace morvane
