/*
 * Sends a bug report to the site as JSON and turns the outcome into a text for the user or an
 * error. A missing address or token ends the call before any request; then come transport errors,
 * HTTP errors and the site's own refusal, in that order. Title and length are not checked on
 * sending: the caller asks bug_report_refusal first.
 */
#include "app/support/bug_report.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "base/core/utf8.h"
#include "base/net/http_client.h"
#include "base/net/url.h"

namespace morvane {
namespace {

constexpr Millis SEND_TIMEOUT = 20s;

} // namespace

QUrl bug_report_url(const QString& site_base) {
    const QString base = normalized_base(site_base);
    if (base.isEmpty())
        return {};
    // The added slash keeps the last part of the base: a base path of /app gives
    // /app/api/public/bug-report/, whereas without the slash app would be replaced.
    return QUrl(base + '/').resolved(QUrl("api/public/bug-report/"));
}

std::optional<QString> bug_report_refusal(const BugReportPayload& payload) {
    if (payload.title.trimmed().isEmpty() || payload.text.trimmed().isEmpty())
        return "Both title and text are required.";
    // Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair counts as one.
    // Exactly 5000 passes, 5001 does not.
    if (code_point_count(payload.text.trimmed()) > BUG_REPORT_MAX_CHARACTERS)
        return "Text is too long (max 5000 characters).";
    return std::nullopt;
}

Result<QString> read_bug_report_reply(const QByteArray& body) {
    const auto reply = parse_json_text(utf8_dropping_invalid(body));
    // The HTTP status has already been accepted by send_bug_report, so a body that is no JSON
    // object still counts as success.
    if (!reply || !reply->is_object())
        return QString("Bug report submitted successfully.");
    // A missing "ok", or one that is not a boolean, is no refusal.
    if (const Json& ok = field(*reply, "ok"); ok.is_boolean() && !ok.get<bool>())
        return fail(
            text_or(as_text(field(*reply, "error")).trimmed(), "Server rejected the request"));
    if (const QString id = as_text(field(*reply, "id")).trimmed(); !id.isEmpty())
        return "Bug report submitted. ID: " + id;
    return QString("Bug report submitted successfully.");
}

Result<QString> send_bug_report(const QString& site_base, const QString& token,
                                const BugReportPayload& payload, const std::stop_token& stop) {
    const QUrl url = bug_report_url(site_base);
    if (url.isEmpty())
        return fail("Auth server URL is not configured");
    if (token.trimmed().isEmpty())
        return fail("Token is missing");
    const Json body{{"title", payload.title.trimmed()}, {"text", payload.text.trimmed()}};
    const HttpResult answer = http_call({.url = url,
                                         .method = "POST",
                                         .headers = {{"Content-Type", "application/json"},
                                                     {"User-Agent", "Morvane-Zell-BugReport"},
                                                     {"X-User-Token", token.trimmed().toUtf8()}},
                                         .body = json_bytes(body),
                                         .timeout = SEND_TIMEOUT},
                                        stop);
    if (!answer)
        return fail(answer.error().message);
    // Trimming removes the blank left at the end when the server gives no reason phrase.
    if (answer->status >= 400)
        return fail(format_text("HTTP {} {}", answer->status, answer->reason_phrase).trimmed());
    return read_bug_report_reply(answer->body);
}

} // namespace morvane
