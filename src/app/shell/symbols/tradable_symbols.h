// Remembers which symbols each remote or broker account can trade.
#pragma once

#include "trading/model/account_selection.h"

#include <QObject>
#include <QStringList>

namespace morvane {

class StateRepository;
class SymbolAccount;
class Workers;

class TradableSymbols : public QObject {
    Q_OBJECT

public:
    TradableSymbols(StateRepository& state, Workers& workers) : _state(state), _workers(workers) {}

    // Empty when they are not known, as for every other kind of account.
    QStringList cached_symbols_for_account(const SelectedTradeAccount& account) const;
    void set_cached_symbols_for_account(const SelectedTradeAccount& account,
                                        const QStringList& symbols);

    // For when the selected account has connected. A failed fetch keeps what was known.
    void refresh_remote_symbols_cache_async(const SymbolAccount& account);

private:
    StateRepository& _state;
    Workers& _workers;
};

} // namespace morvane
