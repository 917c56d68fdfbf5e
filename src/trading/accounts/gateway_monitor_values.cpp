/*
 * Reduces a gateway session's status to ready-made display texts and a few yes/no answers. A
 * transport status first goes through gateway_strip_status, and the resulting strip is what the
 * predicates and broker_gateway_monitor_values read; the latter also formats the broker's offset
 * and clock from a time context. Nothing is kept between calls. Session words are compared trimmed
 * and in lower case, and a blank or unreadable value ends in a fixed placeholder instead of an
 * error.
 */
#include "trading/accounts/gateway_monitor_values.h"

#include "trading/accounts/broker_time.h"
#include "trading/accounts/trade_error_texts.h"

#include <QDateTime>
#include <QTimeZone>
#include <cfenv>
#include <cmath>

namespace morvane {
namespace {

QString line_or_bk(const QString& line) {
    const QString trimmed = line.trimmed().toUpper();
    return trimmed.isEmpty() ? QString("BK") : trimmed;
}

// A whole number of seconds: a number loses its fraction, a text must be an integer.
std::optional<std::int64_t> whole_seconds(const Json& value) {
    if (value.is_string()) {
        bool whole = false;
        const qlonglong seconds = as_text(value).trimmed().toLongLong(&whole);
        return whole ? std::optional<std::int64_t>(seconds) : std::nullopt;
    }
    if (!value.is_number())
        return std::nullopt;
    return as_integer(value);
}

bool is_warming(const QString& session) {
    const QString word = session.trimmed().toLower();
    return word == "warmup" || word == "warming" || word == "warming up";
}

} // namespace

QString broker_offset_text_from_context(const Json& context) {
    if (!context.is_object())
        return "missing";
    const auto seconds = whole_seconds(field(context, "broker_utc_offset_sec"));
    if (!seconds)
        return "missing";
    // To the nearest minute, a tie to the even one.
    const int saved = std::fegetround();
    // nearbyint follows the current rounding mode, so the mode is set for this one call and put
    // back right after. 90 s is 1.5 and gives 2 minutes; 150 s is 2.5 and also gives 2.
    std::fesetround(FE_TONEAREST);
    const auto minutes = static_cast<std::int64_t>(std::nearbyint(double(*seconds) / 60.0));
    std::fesetround(saved);
    // The sign is written apart from the digits, so hours and minutes are split from the absolute
    // value: -12600 s is -210 minutes, which gives 3 and 30, or UTC-03:30.
    const std::int64_t whole = std::llabs(minutes);
    return QString("UTC%1%2:%3")
        .arg(minutes >= 0 ? "+" : "-")
        .arg(whole / 60, 2, 10, QChar('0'))
        .arg(whole % 60, 2, 10, QChar('0'));
}

QString broker_clock_text_from_context(const Json& context, const char* key) {
    if (!context.is_object())
        return "-";
    const Json& msc = field(context, std::string(key) + "_msc");
    const Json& value = msc.is_null() ? field(context, key) : msc;
    const auto number = as_number(value);
    // The bound keeps the cast below within the range of a 64-bit integer.
    if (!number || std::abs(*number) > 9.0e15)
        return "-";
    std::int64_t instant = static_cast<std::int64_t>(std::trunc(*number));
    if (instant <= 0)
        return "-";
    // A value above ten digits is taken as milliseconds: 1700000000123 becomes 1700000000 and
    // shows 22:13:20, the same as 1700000000 sent in seconds.
    if (instant > 9999999999LL)
        instant /= 1000;
    return QDateTime::fromSecsSinceEpoch(instant, QTimeZone::utc()).toString("HH:mm:ss");
}

bool broker_gateway_status_is_active(const GatewayStripStatus& status) {
    const QString word = status.session.trimmed().toLower();
    return status.connected && (word == "live" || word == "ready" || word == "warming up");
}

bool broker_gateway_status_is_trade_ready(const GatewayStripStatus& status) {
    // The status's own flag is enough by itself; the session word counts only with a connection
    // and no warm-up item left.
    if (status.trade_ready)
        return true;
    return status.connected && status.session.trimmed().toLower() == "ready" &&
           status.warmup_missing.isEmpty();
}

bool broker_gateway_session_declared_dead(const GatewayStripStatus& status) {
    // The word dead counts only from an authoritative status. A blank session is displayed as Dead
    // too, but is not declared dead here.
    return status.server_session_dead ||
           (status.session_authoritative && status.session.trimmed().toLower() == "dead");
}

GatewayMonitorValues broker_gateway_monitor_values(const GatewayStripStatus& status,
                                                   const Json& known_context) {
    GatewayMonitorValues values{
        .stream_line = line_or_bk(status.stream_line),
        .command_line = line_or_bk(status.command_line),
        .session = status.session.trimmed().isEmpty() ? QString("Dead") : status.session.trimmed(),
        .session_note = status.session_note.trimmed(),
        .session_danger = status.session_danger,
        .timings = status.timings,
        .error_message = status.error_message.trimmed()};
    // A note that came with the status is kept. Otherwise at most three missing items are named,
    // so a fourth is left out of the text.
    if (is_warming(values.session) && values.session_note.isEmpty()) {
        values.session_note =
            status.warmup_missing.isEmpty()
                ? QString("Preparing trade line")
                : "Preparing: " + QStringList(status.warmup_missing.mid(0, 3)).join(", ");
    }
    // The empty object as the last choice makes both formatters below return their placeholders.
    const Json& context = status.broker_time_context.is_object() ? status.broker_time_context
                          : known_context.is_object()            ? known_context
                                                                 : Json::object();
    values.broker_offset_text = broker_offset_text_from_context(context);
    values.broker_time_text = broker_clock_text_from_context(context, "broker_time");
    values.broker_utc_text = broker_clock_text_from_context(context, "utc_time");
    values.broker_time_missing = !broker_time_context_has_offset(context);
    // A passing clock error is not shown as a failure: its text and the danger mark are dropped.
    // This runs after the warm-up step, so a Preparing note stays and the syncing note fills only
    // an empty place.
    if (!values.error_message.isEmpty() &&
        broker_time_error_is_transient(Json(values.error_message.toStdString()))) {
        values.error_message.clear();
        values.session_danger = false;
        if (values.session_note.isEmpty())
            values.session_note = "Syncing broker time";
    }
    return values;
}

GatewayStripStatus gateway_strip_status(const BrokerGatewayConnectionStatus& status) {
    // The first text that is not blank wins: the session's own error, then the stream's, then the
    // command line's.
    QString error = status.error;
    for (const QString* next : {&status.stream_error, &status.command_error})
        if (error.trimmed().isEmpty())
            error = *next;
    return {.connected = status.connected,
            .stream_line = status.stream_line,
            .command_line = status.command_line,
            .session = status.session,
            .error_message = error.trimmed(),
            .session_authoritative = status.session_authoritative,
            .server_session_dead = status.server_session_dead,
            .trade_ready = status.trade_ready(),
            .warmup_missing = status.warmup.missing,
            .timings = status.timings};
}

} // namespace morvane
