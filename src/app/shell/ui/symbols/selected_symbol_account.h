// The symbol lists' view of the selected trade account: its symbol mappings and, once connected,
// the symbols that its broker lists.
#pragma once

#include "app/shell/symbols/symbol_account.h"
#include "trading/commands/trade_client.h"

namespace morvane {

class AccountSelection;
class AccountSymbolMaps;

class SelectedSymbolAccount final : public SymbolAccount {
public:
    SelectedSymbolAccount(AccountSelection& selection, AccountSymbolMaps& maps, TradeClient client)
        : _selection(selection), _maps(maps), _client(std::move(client)) {}

    SelectedTradeAccount selection() const override;
    QString broker_symbol(const QString& system_symbol) const override;
    Result<QString> set_broker_symbol(const QString& system_symbol,
                                      const QString& broker_symbol) override;
    SymbolsFetch tradable_symbols_fetch() const override;

    // The broker's name for the symbol, the symbol itself when it has none.
    QString resolve_trade_symbol(const QString& system_symbol) const;

private:
    AccountSelection& _selection;
    AccountSymbolMaps& _maps;
    TradeClient _client;
};

} // namespace morvane
