// The stream fold of the live trades monitor over the transport's sessions: each tick drains the
// session's queued events, copies its snapshot, both under the broker's name of the chart symbol,
// and hands them to the reducer. The GUI thread only.
#pragma once

#include "trading/accounts/gateway_stream_fold.h"

#include <memory>

namespace morvane {

class GatewaySessions;
class GatewayStreamReducer;

class SessionStreamFold final : public GatewayStreamFold {
public:
    SessionStreamFold(std::shared_ptr<GatewaySessions> sessions, GatewayStreamReducer& reducer)
        : _sessions(std::move(sessions)), _reducer(reducer) {}

    GatewayStreamReduction drain_and_reduce(const TradeSessionId& session,
                                            const MonitorAccountKey& key, std::int64_t account_id,
                                            const QString& symbol) override;
    void clear_stream_states() override;

private:
    const std::shared_ptr<GatewaySessions> _sessions;
    GatewayStreamReducer& _reducer;
};

} // namespace morvane
