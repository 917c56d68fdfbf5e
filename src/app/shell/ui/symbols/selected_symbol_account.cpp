/*
 * Forwards symbol questions to the mapping of whichever trade account is selected at the moment of
 * the call. Nothing is cached here, so after a change of account the next call uses the new
 * account's mapping.
 */
#include "app/shell/ui/symbols/selected_symbol_account.h"

#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trade_account_selection.h"

namespace morvane {

SelectedTradeAccount SelectedSymbolAccount::selection() const {
    return _selection.selection();
}

QString SelectedSymbolAccount::broker_symbol(const QString& system_symbol) const {
    return _maps.get_account_symbol_map(selected_mapping_scope(_selection.selection()))
        .broker_symbol_mapping(system_symbol);
}

QString SelectedSymbolAccount::resolve_trade_symbol(const QString& system_symbol) const {
    return _maps.get_account_symbol_map(selected_mapping_scope(_selection.selection()))
        .resolve_trade_symbol(system_symbol);
}

Result<QString> SelectedSymbolAccount::set_broker_symbol(const QString& system_symbol,
                                                         const QString& broker_symbol) {
    return _maps.set_account_broker_symbol_mapping(selected_mapping_scope(_selection.selection()),
                                                   system_symbol, broker_symbol);
}

SymbolAccount::SymbolsFetch SelectedSymbolAccount::tradable_symbols_fetch() const {
    // An empty fetch tells the caller that there is nothing to ask: the account needs no proxy, or
    // its proxy is not connected.
    if (!_selection.selection().requires_proxy() || !_selection.is_proxy_connected())
        return {};
    // The client and the connection are captured by value and this object is not captured, so a
    // fetch that runs later keeps the connection it was made with, even if the selection changes
    // meanwhile.
    return [client = _client, connection = _selection.proxy_chart_connection()](
               std::stop_token stop) -> Result<QStringList> {
        auto symbols = client.stoppable_by(stop).symbols_list(connection);
        if (!symbols)
            return fail(symbols.error());
        return *symbols;
    };
}

} // namespace morvane
