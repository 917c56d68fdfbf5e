// How a broker gateway session looks from outside: connected or not, the route of each line, the
// server session's state, how far its warm-up has come, its timing figures and the error to show.
#pragma once

#include "base/core/json_fwd.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace morvane {

inline constexpr std::int64_t SOCKET_STALE_AFTER_MS = 90000;
inline constexpr std::int64_t WARMUP_SOFT_TIMEOUT_MS = 2500;

// Whether the session may trade yet, and what it still waits for.
struct GatewayReadiness {
    bool ready = false;
    QString state = "Disconnected"; // "Ready", "Warming Up" or "Disconnected".
    QStringList missing;
    std::int64_t elapsed_ms = 0;
    std::int64_t ready_at_ms = 0;
    std::int64_t state_seen_ms = 0;
    std::int64_t broker_time_seen_ms = 0;

    Json to_json() const;
};

// One kind of message: when the last came, the time since the one before, how many, and a mark
// that flips with each so that an indicator can blink.
struct GatewayTimingFigures {
    std::int64_t delay_ms = 0;
    std::int64_t count = 0;
    QString pulse; // "*" or empty.
    QString last_type;
    std::int64_t last_received_ms = 0;
};

// The figures of a session's stream messages and of its commands' answers.
struct GatewayMessageTimings {
    GatewayTimingFigures stream_event;
    GatewayTimingFigures position_event;
    GatewayTimingFigures snapshot;
    GatewayTimingFigures common;
    GatewayTimingFigures command_api_ack;
    GatewayTimingFigures command_first_response;
};

struct BrokerGatewayConnectionStatus {
    bool connected = false;
    bool session_authoritative = false;
    bool server_session_dead = false;
    QString broker_slug;
    QString trading_account;
    QString stream_line = "BK";
    QString route_stream_line = "BK";
    QString command_line = "BK";
    QString session = "Disconnected";
    QString server_session;
    GatewayReadiness warmup;
    QString stream_socket = "Dead";
    QString command_socket = "Dead";
    std::int64_t stream_last_message_ms = 0;
    std::int64_t command_last_message_ms = 0;
    GatewayMessageTimings timings;
    std::int64_t session_connected_at_ms = 0;
    QString error;
    QString stream_error;
    QString command_error;

    bool trade_ready() const { return warmup.ready; }
};

// The form for a session without a bundle and without a remembered error.
BrokerGatewayConnectionStatus not_connected_gateway_status();

// "BK", "MM" or "BRG"; anything else reads as "BK".
QString gateway_line_status(const Json& value);
// "Live", "Ready", "Warming Up", "Disconnected" or "Dead".
QString gateway_session_status(const Json& value);
bool session_state_allows_monitoring(const QString& state);

// A copy of the frame's `broker_status`, else `status`, when that is a map; else an empty map.
Json status_from_payload(const Json& frame);
// The first error of a status map that is not a transient broker-time error.
QString error_text_from_status(const Json& status);
// The gateway says the broker's clock is not known yet, which is expected while it warms up.
bool is_transient_broker_time_error(const Json& value);

} // namespace morvane
