// What the charts' broker gateway monitor shows of a session: the routes of both lines, the
// session's state with a note, the timing figures, the broker's clock and the error, taken from the
// session's status; and the two tests that say whether a session can be used.
#pragma once

#include "base/core/json.h"
#include "trading/accounts/live_gateway.h"

namespace morvane {

struct GatewayMonitorValues {
    QString stream_line = "BK";
    QString command_line = "BK";
    QString session = "Dead";
    QString session_note;
    bool session_danger = false;
    GatewayMessageTimings timings;
    QString broker_offset_text = "missing";
    QString broker_time_text = "-";
    QString broker_utc_text = "-";
    bool broker_time_missing = true;
    QString error_message;
    bool visible = true;
};

// The status's own broker time context wins; `known_context` is the one the window has.
GatewayMonitorValues broker_gateway_monitor_values(const GatewayStripStatus& status,
                                                   const Json& known_context);

// "UTC+03:00"; "missing" without a whole number of offset seconds.
QString broker_offset_text_from_context(const Json& context);
// "HH:MM:SS" in UTC of `key`_msc, else `key`, in seconds or milliseconds; "-" when unknown.
QString broker_clock_text_from_context(const Json& context, const char* key);

// Connected, and live, ready or warming up.
bool broker_gateway_status_is_active(const GatewayStripStatus& status);
bool broker_gateway_status_is_trade_ready(const GatewayStripStatus& status);
// The gateway itself said that the session is over.
bool broker_gateway_session_declared_dead(const GatewayStripStatus& status);

// A session's status, as the transport tells it.
GatewayStripStatus gateway_strip_status(const BrokerGatewayConnectionStatus& status);

} // namespace morvane
