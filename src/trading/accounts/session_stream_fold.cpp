#include "trading/accounts/session_stream_fold.h"

#include "trading/accounts/gateway_stream_reducer.h"
#include "trading/desktop_api/gateway_sessions.h"

namespace morvane {

GatewayStreamReduction SessionStreamFold::drain_and_reduce(const TradeSessionId& session,
                                                           const MonitorAccountKey& key,
                                                           std::int64_t account_id,
                                                           const QString& symbol) {
    const std::vector<BrokerGatewayStreamEvent> events =
        _sessions->broker_gateway_drain_stream_events(session, symbol,
                                                      GatewayStreamReducer::EVENT_LIMIT);
    const StreamSnapshotCopy snapshot = _sessions->broker_gateway_stream_snapshot(session, symbol);
    return _reducer.broker_gateway_reduce_stream_events(session, key, account_id, events, snapshot);
}

void SessionStreamFold::clear_stream_states() {
    _reducer.clear_stream_states();
}

} // namespace morvane
