#include "trading/accounts/account_queries.h"

#include "trading/accounts/account_policy.h"
#include "trading/accounts/position_display_policy.h"
#include "trading/model/row_readers.h"

namespace morvane {

template <class Row>
void AccountQueries::_map_back(Row& row) const {
    row.symbol = _account.symbols.resolve_system_symbol(row.symbol);
    if (row.fields.is_object() && !row.symbol.isEmpty())
        row.fields["symbol"] = row.symbol;
}

template <class Send>
auto AccountQueries::_symbol_data(const QString& symbol, Send send) const {
    using Answer = std::invoke_result_t<Send, const TradeConnectionContext&, const QString&>;
    if (const auto allowed = _refuse_demo_session(); !allowed)
        return Answer(not_sent(allowed.error().message));
    const QString broker_symbol = _account.symbols.resolve_trade_symbol(symbol);
    const auto connection = ensure_connected(_account.connection, broker_symbol, StatusUpdates::On);
    if (!connection)
        return Answer(not_sent(connection.error().message));

    Answer answer = send(*connection, broker_symbol);
    BrokerGateway& gateway = _client.gateway();
    if (answer || !gateway.error_needs_reconnect(answer.error()))
        return answer;
    const auto fresh = gateway.reconnect(_account.connection.account_id, broker_symbol,
                                         StatusUpdates::On, _client.stop_token());
    return fresh ? send(*fresh, broker_symbol) : Answer(fail(fresh.error()));
}

TradeEngineResult<std::vector<PositionRow>>
AccountQueries::positions_list(const QString& symbol) const {
    if (const auto allowed = _refuse_demo_session(); !allowed)
        return not_sent(allowed.error().message);
    auto rows =
        _client.positions_list(_account.connection, _account.symbols.resolve_trade_symbol(symbol));
    if (!rows)
        return rows;
    for (PositionRow& row : *rows) {
        _map_back(row);
        if (row.ticket <= 0 || !is_broker_gateway_session(_account.connection.session))
            continue;
        const PositionRow* previous = find_position(_account.positions, row.ticket);
        row = position_row_from(stabilize_broker_position_display_row(
            row.fields, previous ? current_fields(*previous) : Json()));
    }
    return rows;
}

TradeEngineResult<std::vector<PendingOrderRow>>
AccountQueries::pending_orders_list(const QString& symbol) const {
    if (const auto allowed = _refuse_demo_session(); !allowed)
        return not_sent(allowed.error().message);
    auto rows = _client.pending_orders_list(_account.connection,
                                            _account.symbols.resolve_trade_symbol(symbol));
    if (rows) {
        for (PendingOrderRow& row : *rows)
            _map_back(row);
    }
    return rows;
}

Result<PositionRow> AccountQueries::find_open_position_snapshot(Ticket ticket,
                                                                const QString& symbol,
                                                                Refresh refresh) const {
    if (ticket <= 0)
        return fail("ticket is required");
    if (const PositionRow* held = find_position(_account.positions, ticket, symbol))
        return *held;
    if (refresh == Refresh::WhenMissing) {
        if (!_account.connection.is_ready())
            return fail("not connected");
        const auto fresh = positions_list(symbol);
        if (!fresh)
            return fail(fresh.error());
        if (const PositionRow* listed = find_position(*fresh, ticket, symbol))
            return *listed;
    }
    return fail("position not found");
}

TradeEngineResult<SymbolTick> AccountQueries::symbol_tick(const QString& symbol) const {
    return _symbol_data(symbol, [this](const auto& connection, const QString& broker_symbol) {
        return _client.symbol_tick(connection, broker_symbol);
    });
}

TradeEngineResult<SymbolTradeInfo> AccountQueries::symbol_info(const QString& symbol) const {
    return _symbol_data(symbol, [this](const auto& connection, const QString& broker_symbol) {
        return _client.symbol_info(connection, broker_symbol);
    });
}

TradeEngineResult<SymbolCosts> AccountQueries::symbol_costs(const QString& symbol,
                                                            double lot) const {
    return _symbol_data(symbol, [this, lot](const auto& connection, const QString& broker_symbol) {
        return _client.symbol_costs(connection, broker_symbol, lot);
    });
}

Result<TradeConnectionContext>
AccountQueries::ensure_connected(const TradeConnectionContext& connection,
                                 const QString& broker_symbol, StatusUpdates updates) const {
    if (!_account.selection.is_broker())
        return connection;
    return _client.gateway().ensure_socket_connected(connection, broker_symbol, updates,
                                                     _client.stop_token());
}

Result<> AccountQueries::_refuse_demo_session() const {
    if (_account.selection.requires_proxy() && is_demo_session(_account.connection.session))
        return fail(remote_account_not_connected_message(_account.selection));
    return {};
}

} // namespace morvane
