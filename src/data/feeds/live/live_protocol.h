// The data proxy's live socket: how it is opened, and how its messages are read.
#pragma once

#include "base/core/result.h"
#include "base/net/websocket_client.h"
#include "data/feeds/feed_stats.h"
#include "data/market/candle_payload.h"

#include <optional>

namespace morvane {

class ProxyAccess;

// Empty for a kind of message that this client does not know.
struct LiveMessage {
    Bars minutes;   // oldest first; the newest carries the quote
    QString symbol; // as the server names it; empty when it does not
    std::optional<ProviderState> provider_state;
};

// The server begins with the minutes from `resume_from` on, or for 0 with its newest few.
WebSocketRequest live_request(const ProxyAccess& access, const QString& symbol,
                              EpochSeconds resume_from);

Result<LiveMessage> read_live_message(const QByteArray& utf8);

} // namespace morvane
