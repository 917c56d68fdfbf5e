// How the selected account is connected. No command passes through it.
#pragma once

#include "trading/model/account_selection.h"
#include "trading/model/trade_session.h"

namespace morvane {

class BrokerGateway;

class TradingBackend {
public:
    explicit TradingBackend(SelectedTradeAccount selection = {})
        : _selection(std::move(selection)) {}

    // Demo accounts too: their commands need a session like any other's.
    bool requires_proxy_connection() const { return _selection.can_trade(); }
    // Whether the session is of this account's kind and, for the gateway, its sockets are open.
    bool is_connected(const TradeSessionId& session, const BrokerGateway& gateway) const;

private:
    SelectedTradeAccount _selection;
};

} // namespace morvane
