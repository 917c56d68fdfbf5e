/*
 * Asks the desktop API who the token belongs to and then for a list of accounts, and returns the
 * accounts together with a trace of what was tried. Demo and remote lists share one path and
 * differ only in their endpoints and the normalizer for an item. The list may live under one of
 * several addresses, which are tried in order while the server answers 404. A failed user request
 * does not stop the list from being fetched. Response text is masked before it goes into a preview
 * or an error detail.
 */
#include "trading/desktop_api/account_lists.h"

#include "base/core/clock.h"
#include "base/core/text.h"
#include "base/net/http_client.h"
#include "base/net/url.h"
#include "data/auth/site.h"
#include "trading/desktop_api/account_records.h"

#include <QRegularExpression>
#include <functional>

namespace morvane {
namespace {

constexpr int HTTP_NOT_FOUND = 404;
constexpr qsizetype PREVIEW_LENGTH = 400;
const QString USER_ENDPOINT = "api/desktop/auth/me";
// Spellings of the same list, in the order they are tried.
const QStringList DEMO_ENDPOINTS{"api/desktop/demo-accounts/", "api/desktop/demo_accounts/",
                                 "api/desktop/accounts/demo/"};
const QStringList REMOTE_ENDPOINTS{"api/desktop/remote-accounts/", "api/desktop/remote_accounts/",
                                   "api/desktop/accounts/remote/"};

using Normalizer = std::function<std::optional<Json>(const Json&)>;

struct JsonRequestResult {
    QString url;
    // Stays 0 when no response came at all.
    int status_code = 0;
    Json payload;
    QString error; // Empty on success.
    QString body_preview;
};

// Works on the text, because a body that was cut short is no JSON but still holds its secrets.
QString masked(QString text, const QString& desktop_token) {
    // Matches the key by a part of its name, so "access_token" and "clientSecret" are both
    // covered. The closing quote is optional, which lets a value cut off in the middle match to
    // its end. The possessive *+ keeps a long value from being gone over again by backtracking.
    static const QRegularExpression secret_field(
        R"re(("[\w-]*(?:token|password|secret)[\w-]*"\s*:\s*)(?:"(?:[^"\\]|\\.)*+"?|-?\d+))re",
        QRegularExpression::CaseInsensitiveOption);
    // The second replace catches the token outside such fields. It must not be empty, since Qt
    // would then insert the stars around every character; fetch_accounts turns a blank token away
    // beforehand.
    return text.replace(secret_field, R"(\1"***")").replace(desktop_token, "***");
}

QString make_preview(const QString& body) {
    const QString line = body.trimmed().replace('\r', ' ').replace('\n', ' ');
    if (code_point_count(line) <= PREVIEW_LENGTH)
        return line;
    // Cuts by code points, not UTF-16 units, so no surrogate pair is split.
    return first_code_points(line, PREVIEW_LENGTH).trimmed() + "...";
}

QString joined(QStringList parts, const QString& separator) {
    // Empty parts go first, so a missing code or detail leaves no stray separator.
    parts.removeAll(QString());
    return parts.join(separator);
}

QString extract_payload_error(const Json& payload) {
    return joined(
        {first_text(payload, {"reason_code"}), first_text(payload, {"reason", "message", "error"})},
        ": ");
}

QString extract_user_email(const Json& payload) {
    return text_or(first_text(field(payload, "user"), {"email"}), first_text(payload, {"email"}));
}

// The pointer leads into the record and is good only while that lives; extract_items copies the
// list. An empty array counts as found and ends the search.
const Json* first_list(const Json& record, JsonKeys keys) {
    for (const std::string_view key : keys) {
        if (const Json& value = field(record, key); value.is_array())
            return &value;
    }
    return nullptr;
}

Json extract_items(const Json& payload) {
    if (payload.is_array())
        return payload;
    const Json* items = first_list(payload, {"results", "data", "accounts", "items"});
    // Covers a list wrapped one level deeper, as in {"results": {"items": [...]}}, where "results"
    // itself is an object and was passed over above.
    if (!items)
        items = first_list(field(payload, "results"), {"items", "accounts", "data"});
    return items ? *items : Json::array();
}

JsonRequestResult http_json_get(const AccountsRequest& request, const QString& endpoint,
                                const std::stop_token& stop) {
    const QUrl url = join_url(request.site_base, endpoint);
    const HttpResult response = http_call(
        {.url = url, .headers = make_desktop_headers(request.token), .timeout = request.timeout},
        stop);
    JsonRequestResult result{.url = url.toString()};
    if (!response) {
        result.error = response.error().message;
        return result;
    }

    const QString token = request.token.trimmed();
    const QString body = QString::fromUtf8(response->body);
    // A blank body is read as an empty list rather than reported as broken JSON.
    const Result<Json> payload = parse_json_text(text_or(body.trimmed(), "[]"));
    result.status_code = response->status;
    // Masked before it is shortened; the cut could otherwise leave half a token that the mask no
    // longer recognises.
    result.body_preview = make_preview(masked(body, token));
    result.payload = payload.value_or(Json());
    // The status is looked at before the parse result, so an HTML error page is reported with its
    // HTTP status and not as invalid JSON.
    if (!response->is_success()) {
        const QString status =
            format_text("HTTP {} {}", response->status, response->reason_phrase).trimmed();
        // Masked by itself, because this text comes from the parsed payload and not from the
        // masked body.
        const QString detail = masked(extract_payload_error(result.payload), token);
        result.error = joined({status, text_or(detail, result.body_preview)}, " - ");
    } else if (!payload) {
        result.error = "invalid json response: " + payload.error().message;
    }
    return result;
}

void take_user(AccountsFetchResult& result, const JsonRequestResult& probe) {
    result.auth_url = probe.url;
    result.auth_status_code = probe.status_code;
    result.auth_error = probe.error;
    result.auth_response_preview = probe.body_preview;
    result.connected_email = extract_user_email(probe.payload);
}

void take_accounts(AccountsFetchResult& result, const Json& payload, const Normalizer& normalize) {
    const Json items = extract_items(payload);
    for (const Json& item : items) {
        if (auto account = normalize(item))
            result.items.push_back(std::move(*account));
    }
    result.ok = true;
    // Counts what the server sent, including items the normalizer refused: five received with one
    // refused give 5 here and four in items.
    result.api_count = static_cast<int>(items.size());
    result.connected_email = text_or(result.connected_email, extract_user_email(payload));
}

AccountsFetchResult fetch_accounts(const AccountsRequest& request, const QStringList& endpoints,
                                   const Normalizer& normalize, const std::stop_token& stop) {
    AccountsFetchResult result{.base_url = normalized_base(request.site_base),
                               .auth_endpoint = USER_ENDPOINT};
    if (result.base_url.isEmpty())
        result.error = "desktop api base is not configured";
    else if (request.token.trimmed().isEmpty())
        result.error = "desktop token is missing";
    if (!result.error.isEmpty())
        return result;

    take_user(result, http_json_get(request, USER_ENDPOINT, stop));
    for (const QString& endpoint : endpoints) {
        const JsonRequestResult list = http_json_get(request, endpoint, stop);
        result.attempts << endpoint + " -> " +
                               text_or(list.error, format_text("HTTP {}", list.status_code));
        // Each attempt overwrites the last, so a success after a 404 also clears the error.
        result.error = list.error;
        result.status_code = list.status_code;
        result.response_preview = list.body_preview;
        // Only a 404 leads on to the next spelling. Any other outcome, such as a 401 or a failed
        // connection with status 0, is final and is returned with its error.
        if (list.status_code == HTTP_NOT_FOUND)
            continue;
        result.endpoint = endpoint;
        result.url = list.url;
        if (list.error.isEmpty())
            take_accounts(result, list.payload, normalize);
        return result;
    }
    // Reached when every spelling gave 404; a failed user request is added, since it may explain
    // why.
    if (!result.auth_error.isEmpty())
        result.error += ". auth/me: " + result.auth_error;
    return result;
}

} // namespace

AccountsFetchResult fetch_demo_accounts_detailed(const AccountsRequest& request, const Clock& clock,
                                                 const std::stop_token& stop) {
    // Captures by reference, which is sound because fetch_accounts calls it only before returning.
    const auto normalize = [&](const Json& item) {
        return normalize_demo_account(item, clock.now());
    };
    return fetch_accounts(request, DEMO_ENDPOINTS, normalize, stop);
}

AccountsFetchResult fetch_remote_accounts_detailed(const AccountsRequest& request,
                                                   const GatewayUrls& gateway,
                                                   const std::stop_token& stop) {
    const auto normalize = [&](const Json& item) {
        return normalize_remote_account(item, gateway);
    };
    return fetch_accounts(request, REMOTE_ENDPOINTS, normalize, stop);
}

} // namespace morvane
