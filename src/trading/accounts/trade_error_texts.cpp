/*
 * Turns failures of trade commands into short texts for the trader and finds the ticket in a reply
 * of varying shape. Messages pass through checks in a fixed order: broker time trouble first, then
 * error maps, then known phrases in plain text, and at last the text itself, cut to length. The
 * TradeError overload puts exact codes before all that and afterwards weighs whether the command
 * may have been carried out. The functions keep no state, and the JSON walks are recursive.
 */
#include "trading/accounts/trade_error_texts.h"

#include "base/core/text.h"
#include "trading/commands/order_replies.h"

#include <QStringList>
#include <cmath>

namespace morvane {
namespace {

// The cut leaves room for the three dots: 177 + 3 = 180 characters.
constexpr int MAX_ERROR_TEXT = 180;
constexpr int CUT_ERROR_TEXT = 177;
constexpr int MAX_TICKET_TEXT = 32;

// Zero and false are not empty here; ticket_value_text rejects a zero ticket by itself.
bool is_empty_value(const Json& value) {
    return value.is_null() || (value.is_string() && value.get<std::string>().empty()) ||
           (value.is_structured() && value.empty());
}

// A text that looks like a JSON map or list, parsed; none otherwise.
std::optional<Json> embedded_json(const QString& text) {
    // The brackets are required because a bare number or a quoted word is valid JSON too, and
    // should stay plain text.
    if (!((text.startsWith('{') && text.endsWith('}')) ||
          (text.startsWith('[') && text.endsWith(']'))))
        return std::nullopt;
    auto parsed = parse_json_text(text);
    if (!parsed)
        return std::nullopt;
    return std::move(*parsed);
}

// Collects values, not key names, at every depth, and opens JSON that is packed inside strings. In
// an object the telling keys go first and are then met again in the walk over all members, so a
// text can appear twice. That does no harm to the substring search this feeds.
void gather_texts(const Json& value, QStringList& texts) {
    if (value.is_object()) {
        for (const char* key : {"code", "error_code", "message", "detail", "reason"}) {
            const QString text = as_text(field(value, key)).trimmed();
            if (field(value, key).is_primitive() && !text.isEmpty())
                texts << text;
        }
        for (const auto& [name, member] : value.items())
            gather_texts(member, texts);
    } else if (value.is_array()) {
        for (const Json& item : value)
            gather_texts(item, texts);
    } else if (!value.is_null()) {
        const QString text = as_text(value).trimmed();
        if (const auto parsed = embedded_json(text))
            gather_texts(*parsed, texts);
        else if (!text.isEmpty())
            texts << text;
    }
}

QString text_of(const Json& value) {
    return value.is_primitive() && !value.is_null() ? as_text(value).trimmed() : QString();
}

// An "error" object decides alone: its two known codes, then message, detail, the code itself and
// the fallback. The keys of the outer map are read only when "error" is not an object. Every path
// returns a value, so callers dereference the result without a check.
std::optional<QString> message_from_error_map(const Json& map, const QString& fallback) {
    const Json& error = field(map, "error");
    if (error.is_object()) {
        const QString code = text_of(field(error, "code"));
        if (code == "BROKER_GATEWAY_WARMUP_TIMEOUT")
            return TRADE_PREPARING_TEXT;
        if (code == "BROKER_GATEWAY_DUPLICATE_COMMAND_SUPPRESSED")
            return TRADE_SETTLING_TEXT;
        QString message = text_of(field(error, "message"));
        if (message.isEmpty())
            message = text_of(field(error, "detail"));
        if (!message.isEmpty())
            return message;
        return code.isEmpty() ? fallback : code;
    }
    for (const char* key : {"message", "detail", "error"}) {
        const Json& member = field(map, key);
        if (member.is_string())
            if (const QString text = as_text(member).trimmed(); !text.isEmpty())
                return text;
    }
    return fallback;
}

// The order is the precedence: a reply with both "position" and "order" yields the position's
// ticket if that one is usable.
constexpr std::string_view TICKET_KEYS[] = {"ticket",      "position", "positionId",
                                            "position_id", "order",    "orderId",
                                            "order_id",    "deal",     "id"};

QString ticket_value_text(const Json& value);

// A key without a usable value does not end the search: {"ticket": "0", "order": "123"} gives
// "123". Values may themselves be maps or lists, hence the mutual recursion with
// ticket_value_text.
QString ticket_keys_text(const Json& map) {
    for (std::string_view key : TICKET_KEYS)
        if (map.contains(key))
            if (QString text = ticket_value_text(map.at(std::string(key))); !text.isEmpty())
                return text;
    return {};
}

QString ticket_value_text(const Json& value) {
    if (is_empty_value(value))
        return {};
    if (value.is_object())
        return ticket_keys_text(value);
    if (value.is_array()) {
        for (const Json& item : value)
            if (QString text = ticket_value_text(item); !text.isEmpty())
                return text;
        return {};
    }
    const QString text = as_text(value).trimmed();
    if (text.isEmpty() || text == "0" || text == "0.0")
        return {};
    bool is_number = false;
    const double number = text.toDouble(&is_number);
    // Whole positive numbers are written without a fraction or exponent: "123.0" becomes "123".
    // The bound lies below the largest 64-bit integer, about 9.22e18, because casting a larger
    // double would be undefined.
    if (is_number && number > 0 && number == std::floor(number) && number < 9.2e18)
        return QString::number(static_cast<std::int64_t>(number));
    // Long texts, and those with brackets or line breaks, are taken for messages or raw data
    // rather than tickets.
    if (text.size() > MAX_TICKET_TEXT || text.contains('{') || text.contains('}') ||
        text.contains('[') || text.contains(']') || text.contains('\n') || text.contains('\r'))
        return {};
    return text;
}

// The gateway's words for a command whose acknowledgement did not come; they already say that
// the order may still fill.
bool names_missed_acknowledgement(const QString& text) {
    return text.trimmed().startsWith("No acknowledgement", Qt::CaseInsensitive);
}

} // namespace

bool broker_time_error_is_transient(const Json& value) {
    if (is_empty_value(value))
        return false;
    QStringList texts;
    gather_texts(value, texts);
    // The pieces are joined before the search, so "broker time context" in one field and "missing"
    // in another still match together.
    const QString text = texts.join(' ').toLower();
    if (text.isEmpty())
        return false;
    if (text.contains("broker_time_unavailable"))
        return true;
    if (text.contains("broker time") && text.contains("redis snapshot"))
        return true;
    return text.contains("broker time context") &&
           (text.contains("required") || text.contains("missing") || text.contains("invalid"));
}

QString trade_user_error_message(const Json& value, const QString& fallback) {
    // This test precedes the others, so a broker time problem buried deep in a reply wins over
    // that reply's own message.
    if (broker_time_error_is_transient(value))
        return TRADE_BROKER_SYNCING_TEXT;
    const QString text = value.is_structured() ? json_text(value).trimmed() : text_of(value);
    if (text.isEmpty())
        return fallback;
    if (value.is_object())
        return *message_from_error_map(value, fallback);
    // Only an embedded map has keys to read. A list, whether packed in text or passed as JSON,
    // goes on to the phrase checks and is shown as text.
    if (const auto parsed = embedded_json(text); parsed && parsed->is_object())
        return *message_from_error_map(*parsed, fallback);
    const QString lower = text.toLower();
    if (lower.contains("broker_gateway_warmup_timeout") || lower.contains("readiness timeout"))
        return TRADE_PREPARING_TEXT;
    if (lower.contains("duplicate broker command") || lower.contains("duplicate_command"))
        return TRADE_SETTLING_TEXT;
    // Counted in code points, so the cut does not split a surrogate pair. Of 200 characters, the
    // first 177 stay, less any trailing spaces, and the dots follow.
    if (code_point_count(text) > MAX_ERROR_TEXT) {
        QString cut = first_code_points(text, CUT_ERROR_TEXT);
        while (!cut.isEmpty() && cut.back().isSpace())
            cut.chop(1);
        return cut + "...";
    }
    return text;
}

QString trade_user_error_message(const TradeError& error, const QString& fallback) {
    // Codes are compared whole here; a code that is not one of these two is not shown, and the
    // message decides.
    const QString code = error.code.trimmed();
    if (code == "BROKER_GATEWAY_WARMUP_TIMEOUT")
        return TRADE_PREPARING_TEXT;
    if (code == "BROKER_GATEWAY_DUPLICATE_COMMAND_SUPPRESSED")
        return TRADE_SETTLING_TEXT;
    const QString text = trade_user_error_message(Json(error.message), fallback);
    // Lost on the way back: no answer of the far side came, so it may have been carried out. An
    // answer that refused it (a return code, a reply) keeps its own words.
    const bool lost_after_send = error.delivery == Delivery::Unknown &&
                                 is_empty_value(error.data) && code != TRADE_RETCODE_FAILED;
    // The syncing text stands even after an unknown delivery, since it comes from a recognised
    // message.
    if (lost_after_send && !names_missed_acknowledgement(error.message) &&
        text != TRADE_BROKER_SYNCING_TEXT)
        return TRADE_SETTLING_TEXT;
    return text;
}

QString trade_result_ticket_text(const Json& value) {
    if (!value.is_object())
        return ticket_value_text(value);
    // A ticket at this level beats a nested one. Among the wrappers "request" comes last, so a
    // ticket that merely repeats what was asked is used only if the result and data hold none.
    if (QString text = ticket_keys_text(value); !text.isEmpty())
        return text;
    for (const char* key : {"result", "data", "metamanager", "request"})
        if (const Json& nested = field(value, key); nested.is_object())
            if (QString text = trade_result_ticket_text(nested); !text.isEmpty())
                return text;
    return {};
}

} // namespace morvane
