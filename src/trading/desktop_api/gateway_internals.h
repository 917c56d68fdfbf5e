// The steps that the registry, the command line and the stream share. Not for use outside the
// gateway's own files.
#pragma once

#include "trading/desktop_api/gateway_sessions.h"

namespace morvane {

// The first of the members whose value, as trimmed text, is not empty (0, false and null are).
QString payload_text(const Json& message, JsonKeys keys);

// Sends the subscribe frame for the symbol, or the bundle's, on the stream line.
bool send_stream_subscribe(BrokerGatewaySocketBundle& bundle, const QString& symbol);

void fail_command_waiters(BrokerGatewaySocketBundle& bundle, const QString& error);

struct FrameOutcome {
    bool ok = true;
    QString error;
    QString reason; // Passed to the light reconnect when not ok.
};
// One frame of the command line, on the link's thread.
FrameOutcome handle_command_frame(BrokerGatewaySocketBundle& bundle, const QString& frame);

enum class StreamOutcome { Folded, Undecodable, SessionDead };
// One frame of the stream line, on the link's thread.
StreamOutcome handle_stream_frame(BrokerGatewaySocketBundle& bundle, const QString& frame);
// Folds one expanded message into the snapshot, the queue and the counters.
void apply_stream_payload(BrokerGatewaySocketBundle& bundle, const Json& message);

struct ProbeOutcome {
    bool ok = false;
    Json status = Json::object();
    QString error;
};
ProbeOutcome status_probe(GatewaySessions& sessions,
                          const std::shared_ptr<BrokerGatewaySocketBundle>& bundle, Millis timeout);

} // namespace morvane
