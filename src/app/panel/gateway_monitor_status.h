// The state of a broker gateway session, and the lines in which a chart shows it.
#pragma once

#include <QString>
#include <vector>

namespace morvane {

struct GatewayDelay {
    double delay_ms = 0.0;
    int count = 0;      // of the events measured; without any there is no delay to show
    bool pulse = false; // one has just arrived
};

struct GatewayMonitorStatus {
    // Route codes: "BK", "MM" or "BRG".
    QString stream_line;
    QString command_line;

    QString session; // "live", "ready", "warming up" or "disconnected"; anything else is dead
    QString session_note;
    bool session_danger = false;

    GatewayDelay stream_event;
    GatewayDelay position_event;
    GatewayDelay snapshot;
    GatewayDelay common;
    GatewayDelay command_api_ack;
    GatewayDelay command_first_response;

    QString broker_offset_text;
    QString broker_time_text;
    QString broker_utc_text;
    bool broker_time_missing = false;

    QString error_message;
};

// Every line is quiet until the session is in danger.
enum class MonitorTone { Quiet, Normal, Warning, Danger };

struct MonitorLine {
    QString text;
    MonitorTone tone = MonitorTone::Quiet;

    bool operator==(const MonitorLine&) const = default;
};

std::vector<MonitorLine> gateway_monitor_lines(const GatewayMonitorStatus& status);

} // namespace morvane
