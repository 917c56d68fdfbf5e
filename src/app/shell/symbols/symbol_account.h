// What the symbol lists need to know of the selected trade account.
#pragma once

#include "base/core/result.h"
#include "trading/model/account_selection.h"

#include <QStringList>
#include <functional>
#include <stop_token>

namespace morvane {

class SymbolAccount {
public:
    // Blocks, and runs on a worker: it must own what it touches.
    using SymbolsFetch = std::function<Result<QStringList>(std::stop_token)>;

    virtual ~SymbolAccount() = default;

    virtual SelectedTradeAccount selection() const = 0;

    // These three are called only while a remote or broker account is selected.
    // Empty when the broker knows the symbol by our name.
    virtual QString broker_symbol(const QString& system_symbol) const = 0;
    // Answers the broker symbol that is now stored, empty when the mapping was removed.
    virtual Result<QString> set_broker_symbol(const QString& system_symbol,
                                              const QString& broker_symbol) = 0;
    // Null while the account is not connected.
    virtual SymbolsFetch tradable_symbols_fetch() const = 0;
};

} // namespace morvane
