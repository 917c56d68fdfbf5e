#include "trading/accounts/account_trading.h"

#include "base/core/text.h"
#include "trading/accounts/account_policy.h"
#include "trading/commands/trade_manager.h"
#include "trading/model/row_readers.h"

namespace morvane {

AccountTrading::AccountTrading(TradeClient client, AccountSnapshot account,
                               SessionRefused on_refused)
    : _queries(std::move(client), std::move(account)),
      _engine(build_trade_engine(_account().selection)),
      _on_refused(std::move(on_refused)) {}

AccountTrading AccountTrading::stoppable_by(std::stop_token stop) const {
    AccountTrading copy = *this;
    copy._queries = _queries.stoppable_by(std::move(stop));
    return copy;
}

TradeEngineResult<OrderResult> AccountTrading::order_create(OrderRequest order) const {
    if (const auto allowed = _require_session(); !allowed)
        return not_sent(allowed.error().message);
    order.symbol = _account().symbols.resolve_trade_symbol(order.symbol);
    const auto connection =
        _queries.ensure_connected(_account().connection, order.symbol, StatusUpdates::Off);
    if (!connection)
        return not_sent(connection.error().message);
    return _queries.client().order_create(*connection, order);
}

TradeEngineResult<OrderResult> AccountTrading::open_market_order(const OrderRequest& order) const {
    return _engine->open_market_order(_queries, order);
}

TradeEngineResult<OrderResult> AccountTrading::position_modify(PositionChange change) const {
    if (const auto allowed = _require_session_and_broker_time(); !allowed)
        return not_sent(allowed.error().message);
    if (_uses_broker_engine())
        return _engine->modify_position(_queries, change);
    change.symbol = _account().symbols.resolve_trade_symbol(change.symbol);
    return _queries.client().position_modify(_account().connection, change);
}

TradeEngineResult<OrderResult> AccountTrading::position_close(PositionClose close) const {
    if (const auto allowed = _require_session_and_broker_time(); !allowed)
        return not_sent(allowed.error().message);
    if (_uses_broker_engine())
        return _engine->close_position(_queries, close);
    if (_is_on_gateway())
        close = _with_position_hints(std::move(close));
    close.symbol = _account().symbols.resolve_trade_symbol(close.symbol);
    return _queries.client().position_close(_account().connection, close);
}

template <class Request>
TradeEngineResult<OrderResult> AccountTrading::_change_pending(const Request& request,
                                                               Command<Request> command) const {
    const AccountSnapshot& account = _account();
    if (const auto allowed = _require_session_and_broker_time(); !allowed)
        return not_sent(allowed.error().message);
    if (_is_on_gateway() && !account.pending_order_ticket_supported(request.ticket, request.symbol))
        return not_sent("Pending order is not confirmed as a live pending order.");

    Request sent = request;
    sent.symbol = account.symbols.resolve_trade_symbol(request.symbol);
    auto result = (_queries.client().*command)(account.connection, sent);
    const bool went_to_gateway =
        _is_on_gateway() || is_broker_gateway_host(account.connection.host);
    if (result || !went_to_gateway || !is_metamanager_unsupported(result.error()))
        return result;

    sent.symbol = account.pending_order_symbol_hint(request.ticket, request.symbol);
    const TradeManagerOrders orders(find_trade_manager(), account.broker_account_number,
                                    _queries.client().stop_token());
    return orders.send(sent);
}

TradeEngineResult<OrderResult>
AccountTrading::pending_order_modify(const PendingOrderChange& change) const {
    return _change_pending(change, &TradeClient::pending_order_modify);
}

TradeEngineResult<OrderResult>
AccountTrading::pending_order_cancel(const PendingOrderCancel& cancel) const {
    return _change_pending(cancel, &TradeClient::pending_order_cancel);
}

bool AccountTrading::_is_on_gateway() const {
    return is_broker_gateway_session(_account().connection.session);
}

bool AccountTrading::_uses_broker_engine() const {
    return _account().selection.is_broker() && _is_on_gateway();
}

Result<> AccountTrading::_require_session() const {
    if (!lacks_remote_session(_account().selection, _account().connection.session))
        return {};
    if (_on_refused)
        _on_refused(_account().connection);
    return fail(remote_account_not_connected_message(_account().selection));
}

Result<> AccountTrading::_require_session_and_broker_time() const {
    if (const auto session = _require_session(); !session || !_is_on_gateway())
        return session;
    BrokerGateway& gateway = _queries.client().gateway();
    const Result<> time = gateway.ensure_required_broker_time_context();
    if (time || gateway.broker_time_error_is_transient(time.error()))
        return {};
    return fail(text_or(time.error().message,
                        "Broker time context is required before this broker session can trade."));
}

PositionClose AccountTrading::_with_position_hints(PositionClose close) const {
    const auto position =
        _queries.find_open_position_snapshot(close.ticket, close.symbol, Refresh::WhenMissing);
    if (!position)
        return close;
    if (!close.side)
        close.side = known_side(*position);
    if (position->volume > 0) {
        close.volume = close.volume.value_or(position->volume);
        if (close.position_volume.value_or(0) == 0)
            close.position_volume = position->volume;
    }
    return close;
}

} // namespace morvane
