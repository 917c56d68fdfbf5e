#include "trading/accounts/broker_live_gateway.h"

#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/trade_error_texts.h"

namespace morvane {

BrokerLiveGateway::BrokerLiveGateway(BrokerSessionController& sessions, BrokerTime& broker_time)
    : _sessions(sessions), _broker_time(broker_time) {}

bool BrokerLiveGateway::connect_in_flight() const {
    return _sessions.connect_in_flight() || _sessions.recovery_in_flight();
}

GatewayStripStatus BrokerLiveGateway::current_status(const TradeSessionId& session) {
    return _sessions.broker_gateway_current_status(session);
}

GatewayStripStatus BrokerLiveGateway::recovery_status(const GatewayStripStatus& status) {
    return _sessions.broker_gateway_recovery_monitor_status(status);
}

void BrokerLiveGateway::show_status(const GatewayStripStatus& status) {
    _sessions.set_broker_gateway_monitor_panels(status);
}

void BrokerLiveGateway::clear_status() {
    _sessions.clear_broker_gateway_monitor_panels();
}

void BrokerLiveGateway::maybe_start_reconnect(std::int64_t account_id, const QString& symbol) {
    _sessions.maybe_start_broker_gateway_reconnect(account_id, symbol);
}

void BrokerLiveGateway::reset_reconnect_state() {
    _sessions.reset_broker_gateway_reconnect_state();
}

Result<Json> BrokerLiveGateway::ensure_required_broker_time_context(const MonitorAccountKey& key) {
    // Never forced: the broker is not asked from this thread.
    return _broker_time.ensure_required(key, false);
}

bool BrokerLiveGateway::broker_time_error_is_transient(const QString& error) const {
    return morvane::broker_time_error_is_transient(Json(error.toStdString()));
}

GatewayStreamReduction BrokerLiveGateway::drain_and_reduce(const TradeSessionId& session,
                                                           const MonitorAccountKey& key,
                                                           std::int64_t account_id,
                                                           const QString& symbol) {
    if (!_fold)
        return {};
    // The stream knows the broker's name of the symbol, as the subscribe used it.
    return _fold->drain_and_reduce(session, key, account_id,
                                   _sessions.stream_symbol(account_id, symbol));
}

void BrokerLiveGateway::apply_fast_trade_visuals(const TradeSessionId& session,
                                                 const MonitorAccountKey& key,
                                                 const std::vector<PositionRow>& positions,
                                                 const std::vector<PendingOrderRow>& orders,
                                                 bool orders_ok) {
    if (_visuals)
        _visuals->apply_fast_trade_visuals(session, key, positions, orders, orders_ok);
}

void BrokerLiveGateway::clear_stream_states() {
    if (_fold)
        _fold->clear_stream_states();
}

} // namespace morvane
