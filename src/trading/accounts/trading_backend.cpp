#include "trading/accounts/trading_backend.h"

#include "trading/commands/broker_gateway.h"

namespace morvane {
namespace {

struct BackendNames {
    const char* name;
    const char* display_name;
};

BackendNames names_of(TradeAccountKind kind) {
    switch (kind) {
    case TradeAccountKind::Broker:
        return {"broker-gateway", "Broker Gateway"};
    case TradeAccountKind::Remote:
        return {"morvane-remote", "Morvane Remote Proxy"};
    case TradeAccountKind::Demo:
        return {"morvane-demo", "Morvane Demo Local"};
    case TradeAccountKind::TarnixPlaceholder:
        return {"tarnix-placeholder", "TARNIX Broker Gateway"};
    case TradeAccountKind::DataOnly:
        break;
    }
    return {"morvane-data", "morVane Data Only"};
}

} // namespace

QString TradingBackend::backend_name() const {
    return names_of(_selection.kind).name;
}

QString TradingBackend::display_name() const {
    return names_of(_selection.kind).display_name;
}

bool TradingBackend::is_connected(const TradeSessionId& session,
                                  const BrokerGateway& gateway) const {
    if (is_demo_session(session))
        return _selection.is_demo();
    if (is_broker_gateway_session(session))
        return _selection.is_broker() && gateway.socket_connected(session);
    return _selection.is_remote() && !session.trimmed().isEmpty();
}

} // namespace morvane
