#include "app/panel/gateway_monitor_status.h"

#include "base/core/numbers.h"
#include "base/core/text.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr qsizetype MAX_ERROR_LENGTH = 110;

QString route_code(const QString& line) {
    const QString code = trimmed_upper(line);
    return code == "MM" || code == "BRG" ? code : "BK";
}

QString session_state(const QString& session) {
    const QString state = trimmed_lower(session);
    if (state == "live")
        return "Live";
    if (state == "ready")
        return "Ready";
    if (state == "warming up" || state == "warmup" || state == "warming")
        return "Warming Up";
    return state == "disconnected" ? "Disconnected" : "Dead";
}

QString session_text(const GatewayMonitorStatus& status) {
    const QString note = status.session_note.simplified();
    return session_state(status.session) + (note.isEmpty() ? note : " | " + note);
}

QString broker_time_text(const GatewayMonitorStatus& status) {
    if (status.broker_time_missing)
        return "syncing";
    return format_text("{} | BR {} | UTC {}", text_or(status.broker_offset_text, "missing"),
                       text_or(status.broker_time_text, "-"), text_or(status.broker_utc_text, "-"));
}

QString duration_text(double milliseconds) {
    const auto whole = std::max<std::int64_t>(0, truncate_to_int(milliseconds));
    if (whole < 1000)
        return format_text("{}ms", whole);
    return fixed_text(static_cast<double>(whole) / 1000.0, 2) + 's';
}

QString delay_text(const GatewayDelay& delay) {
    const QString text = delay.count > 0 ? duration_text(delay.delay_ms) : "-";
    return delay.pulse ? text + " *" : text;
}

QString error_text(const QString& message) {
    const QString text = text_or(message.simplified(), "-");
    if (code_point_count(text) <= MAX_ERROR_LENGTH)
        return text;
    const QString ellipsis = "...";
    return first_code_points(text, MAX_ERROR_LENGTH - ellipsis.size()).trimmed() + ellipsis;
}

} // namespace

std::vector<MonitorLine> gateway_monitor_lines(const GatewayMonitorStatus& status) {
    using enum MonitorTone;
    std::vector<MonitorLine> lines{
        {"Stream Line : " + route_code(status.stream_line), Normal},
        {"Command Line : " + route_code(status.command_line), Normal},
        {"Session : " + session_text(status), Danger},
        {"Broker Time : " + broker_time_text(status),
         status.broker_time_missing ? Warning : Normal},
        {"Stream Delay : " + delay_text(status.stream_event), Normal},
        {"Position Delay : " + delay_text(status.position_event), Normal},
        {"Snap Delay : " + delay_text(status.snapshot), Normal},
        {"Common Delay : " + delay_text(status.common), Normal},
        {"Command api ack delay : " + delay_text(status.command_api_ack), Normal},
        {"First-response delay : " + delay_text(status.command_first_response), Normal},
        {"Error : " + error_text(status.error_message), Warning},
    };
    if (!status.session_danger) {
        for (MonitorLine& line : lines)
            line.tone = Quiet;
    }
    return lines;
}

} // namespace morvane
