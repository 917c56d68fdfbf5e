// A broker may name a symbol differently. Commands go out under its name, and rows come back under
// ours, so that nothing else sees the broker's names.
#pragma once

#include "base/core/result.h"
#include "trading/accounts/symbol_scope.h"

#include <map>
#include <vector>

namespace morvane {

class SymbolMappingRepository;

// One account's mappings as a value. Symbols are taken in any case and answered in upper case.
class AccountSymbolMap {
public:
    // An empty broker symbol, or the system symbol itself, removes the mapping.
    void set(const QString& system_symbol, const QString& broker_symbol);

    // Empty when there is none.
    QString broker_symbol_mapping(const QString& system_symbol) const;

    // Both leave an unmapped symbol as it is. Of two that share a broker symbol the older wins.
    QString resolve_trade_symbol(const QString& system_symbol) const;
    QString resolve_system_symbol(const QString& broker_symbol) const;

private:
    struct Mapping {
        QString system_symbol;
        QString broker_symbol;
    };
    std::vector<Mapping> _mappings;
};

// The stored mappings of all accounts, each read once. For the GUI thread: a worker gets a copy of
// the map that it needs.
class AccountSymbolMaps {
public:
    explicit AccountSymbolMaps(SymbolMappingRepository& repository) : _repository(repository) {}

    // Empty while the store cannot be read; the next call tries again.
    AccountSymbolMap get_account_symbol_map(MappingScope scope);

    // Answers the broker symbol that is now stored, empty when the mapping was removed.
    Result<QString> set_account_broker_symbol_mapping(MappingScope scope,
                                                      const QString& system_symbol,
                                                      const QString& broker_symbol);

private:
    SymbolMappingRepository& _repository;
    std::map<MappingScope, AccountSymbolMap> _cache;
};

} // namespace morvane
