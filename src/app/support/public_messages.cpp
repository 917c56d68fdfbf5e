/*
 * Fetches the site's public messages and turns them into one banner text. The reply is reduced to
 * a plain list by public_message_list, whatever its wrapping; public_messages_banner then drops
 * repeated, empty and expired messages and joins the rest. The banner is rich text, so plain
 * messages are escaped on the way, while those that look like HTML pass through as they are.
 * Having no site address or an empty body gives an empty list, not an error.
 */
#include "app/support/public_messages.h"

#include "base/core/json.h"
#include "base/core/trace.h"
#include "base/core/utf8.h"
#include "base/net/http_client.h"
#include "base/net/url.h"
#include "data/auth/site.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

namespace morvane {
namespace {

constexpr Millis FETCH_TIMEOUT = 5s;
constexpr int PAGE_SIZE = 50;
constexpr qsizetype ERROR_BODY_CHARACTERS = 200;
const QString NEW_PATH = "/api/desktop/public-messages/";
const QString OLD_PATH = "/sa/api/public-messages/";

// Goes character by character, so an ampersand it has just written is not escaped again. Quotes
// matter only inside an attribute value.
QString escaped(const QString& text, bool quotes = false) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (quotes && c == '"')
            out += "&quot;";
        else if (quotes && c == '\'')
            out += "&#x27;";
        else
            out += c;
    }
    return out;
}

// The first of the keys whose value is not empty, trimmed: a text of blanks still wins, and is
// blank.
QString first_given(const Json& message, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        if (const QString text = as_text(field(message, key)); !text.isEmpty())
            return text.trimmed();
    }
    return {};
}

// The moment after which the message is gone; none when it never expires or cannot be read.
std::optional<QDateTime> expiry_of(const QString& value) {
    if (value.isEmpty())
        return std::nullopt;
    // A bare date lasts to the end of its day in UTC: 31 January gives midnight of 1 February less
    // one millisecond, that is 31 January 23:59:59.999.
    if (value.size() == 10 && value[4] == '-' && value[7] == '-') {
        const QDate day = QDate::fromString(value, "yyyy-MM-dd");
        if (!day.isValid())
            return std::nullopt;
        return QDateTime(day.addDays(1), QTime(0, 0), Qt::UTC).addMSecs(-1);
    }
    QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    if (moment.timeSpec() == Qt::LocalTime)
        moment.setTimeSpec(Qt::UTC); // A time without a zone counts as UTC.
    return moment.toUTC();
}

QStringList current_texts(const Json& messages, const QDateTime& now) {
    QStringList texts;
    QSet<std::int64_t> seen;
    for (const Json& message : messages) {
        if (!message.is_object())
            continue;
        // The first key present decides, even if its value is no number: "pk" is not tried when
        // "id" exists.
        const Json& id = message.contains("id")   ? message["id"]
                         : message.contains("pk") ? message["pk"]
                                                  : field(message, "message_id");
        // An id is noted before text and expiry are looked at, so a later message with the same id
        // is dropped even if this one is not shown. Messages without a whole-number id are not
        // compared.
        if (const auto number = as_integer(id)) {
            if (seen.contains(*number))
                continue;
            seen.insert(*number);
        }
        const QString text = first_given(message, {"text", "message", "title"});
        if (text.isEmpty())
            continue;
        const QString expiry = first_given(message, {"expire_date", "expires_at", "expire_at"});
        // At the very moment of expiry the message is gone. An expiry that cannot be read keeps
        // it.
        if (const auto ends = expiry_of(expiry); ends && *ends <= now)
            continue;
        texts.append(text);
    }
    return texts;
}

QString failure_of(const HttpResponse& response) {
    // Decoded before it is cut, so that the cut cannot fall inside a UTF-8 sequence.
    const QString body = utf8_dropping_invalid(response.body).left(ERROR_BODY_CHARACTERS);
    return "HTTP " + (response.status ? QString::number(response.status) : QString("?")) + ": " +
           body;
}

HttpResult get(const QUrl& url, const QString& token, const std::stop_token& stop) {
    return http_call({.url = url, .headers = make_desktop_headers(token), .timeout = FETCH_TIMEOUT},
                     stop);
}

} // namespace

QUrl public_messages_url(const QString& site_base, std::int64_t cursor) {
    const QString base = normalized_base(site_base);
    if (base.isEmpty())
        return {};
    QUrl url = QUrl(base + '/').resolved(QUrl("api/desktop/public-messages/"));
    QUrlQuery query;
    // A negative cursor asks from the start: -3 is sent as 0.
    query.addQueryItem("since_id", QString::number(std::max<std::int64_t>(cursor, 0)));
    query.addQueryItem("limit", QString::number(PAGE_SIZE));
    url.setQuery(query);
    return url;
}

Json public_message_list(const Json& reply) {
    if (reply.is_array())
        return reply;
    if (!reply.is_object())
        return Json::array();
    const Json* found = nullptr;
    // The first key that holds an array wins, even an empty one.
    for (const char* key : {"results", "data", "messages", "items"}) {
        if (const Json& value = field(reply, key); value.is_array()) {
            found = &value;
            break;
        }
    }
    // Given "results" as an object with "items" and an empty "data" array, found points to "data",
    // and the nested items are returned instead.
    if (!found || found->empty()) {
        if (const Json& nested = field(field(reply, "results"), "items"); nested.is_array())
            return nested;
    }
    return found ? *found : Json::array();
}

QString public_messages_banner(const Json& messages, const QDateTime& now) {
    const QStringList texts = current_texts(messages, now);
    if (texts.isEmpty())
        return {};
    // One HTML message turns the whole banner into HTML, so the plain ones are escaped singly.
    // Addresses in them are not made into links here; that happens only when all messages are
    // plain.
    if (std::ranges::any_of(texts, looks_like_html)) {
        QStringList pieces;
        for (const QString& text : texts)
            pieces.append(looks_like_html(text) ? text : escaped(text));
        return pieces.join(R"( <span style="color:#ffffff;"> | </span> )");
    }
    return linkify_plain_text(texts.join(" | "));
}

bool looks_like_html(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString lower = trimmed.toLower();
    if (trimmed.contains("</") || lower.contains("<br") || lower.contains("<a "))
        return true;
    // Needs a letter after the opening sign and a closing sign later: "a < b" stays plain, "a < b
    // > c" counts as HTML.
    static const QRegularExpression tag(R"(<\s*[A-Za-z][^>]*>)");
    return tag.match(trimmed).hasMatch();
}

QString linkify_plain_text(const QString& text) {
    static const QRegularExpression address(R"(https?://[^\s<]+)");
    QString out;
    qsizetype done = 0;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // Addresses are found in the raw text and each piece is escaped once as it is copied. With
        // an address from 4 up to 14, characters 0 to 3 are escaped, the link follows, and copying
        // resumes at 14.
        out += escaped(text.mid(done, match.capturedStart() - done));
        const QString url = match.captured();
        out += "<a href=\"" + escaped(url, true) + "\">" + escaped(url) + "</a>";
        done = match.capturedEnd();
    }
    return out + escaped(text.mid(done));
}

Result<Json> fetch_public_messages(const QUrl& url, const QString& token,
                                   const std::stop_token& stop) {
    if (url.isEmpty())
        return Json::array();
    HttpResult answer = get(url, token, stop);
    // A site that does not know the new path is asked once more on the old one. Replacing just the
    // path keeps the query, so cursor and limit go along; the checks below then judge the second
    // answer.
    if (answer && answer->status == 404 && url.path().contains(NEW_PATH)) {
        QUrl older = url;
        older.setPath(url.path().replace(NEW_PATH, OLD_PATH));
        answer = get(older, token, stop);
    }
    if (!answer)
        return fail(answer.error().message);
    if (!answer->is_success())
        return fail(failure_of(*answer));
    if (answer->body.trimmed().isEmpty())
        return Json::array();
    const auto reply = parse_json_text(utf8_dropping_invalid(answer->body));
    if (!reply)
        return fail(reply.error());
    return public_message_list(*reply);
}

void log_public_messages_failure(const QString& text) {
    // Nothing is written, and no folder made, unless diagnostic traces are on.
    if (!diagnostic_traces_enabled())
        return;
    const QString path = diagnosis_file("public_messages.log");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(
            (QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss") + ' ' + text + '\n')
                .toUtf8());
}

} // namespace morvane
