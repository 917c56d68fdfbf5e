/*
 * Decides whether a session counts as connected by matching its kind to the selected account;
 * sessions neither demo nor gateway are taken as remote and must not be blank.
 */
#include "trading/accounts/trading_backend.h"

#include "trading/commands/broker_gateway.h"

namespace morvane {

bool TradingBackend::is_connected(const TradeSessionId& session,
                                  const BrokerGateway& gateway) const {
    if (is_demo_session(session))
        return _selection.is_demo();
    if (is_broker_gateway_session(session))
        return _selection.is_broker() && gateway.socket_connected(session);
    return _selection.is_remote() && !session.trimmed().isEmpty();
}

} // namespace morvane
