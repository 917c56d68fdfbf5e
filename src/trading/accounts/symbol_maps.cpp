#include "trading/accounts/symbol_maps.h"

#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/storage/symbol_mapping_repository.h"

#include <algorithm>

namespace morvane {

void AccountSymbolMap::set(const QString& system_symbol, const QString& broker_symbol) {
    const Mapping mapping{trimmed_upper(system_symbol), trimmed_upper(broker_symbol)};
    const auto known = std::ranges::find(_mappings, mapping.system_symbol, &Mapping::system_symbol);
    // A symbol that keeps its name is no mapping, and would only shadow a real one when reading
    // back.
    if (mapping.system_symbol.isEmpty() || mapping.broker_symbol.isEmpty() ||
        mapping.broker_symbol == mapping.system_symbol) {
        if (known != _mappings.end())
            _mappings.erase(known);
    } else if (known != _mappings.end()) {
        *known = mapping;
    } else {
        _mappings.push_back(mapping);
    }
}

QString AccountSymbolMap::broker_symbol_mapping(const QString& system_symbol) const {
    const auto found =
        std::ranges::find(_mappings, trimmed_upper(system_symbol), &Mapping::system_symbol);
    return found == _mappings.end() ? QString() : found->broker_symbol;
}

QString AccountSymbolMap::resolve_trade_symbol(const QString& system_symbol) const {
    return text_or(broker_symbol_mapping(system_symbol), trimmed_upper(system_symbol));
}

QString AccountSymbolMap::resolve_system_symbol(const QString& broker_symbol) const {
    const QString symbol = trimmed_upper(broker_symbol);
    const auto found = std::ranges::find(_mappings, symbol, &Mapping::broker_symbol);
    return found == _mappings.end() ? symbol : found->system_symbol;
}

AccountSymbolMap AccountSymbolMaps::get_account_symbol_map(MappingScope scope) {
    if (scope.account_id <= 0)
        return {};
    if (const auto cached = _cache.find(scope); cached != _cache.end())
        return cached->second;

    const Result<SymbolMappings> stored =
        scope.family == MappingFamily::Broker
            ? _repository.list_broker_account_symbol_mappings(scope.account_id)
            : _repository.list_remote_account_symbol_mappings(scope.account_id);
    if (!succeeded_or_traced("reading symbol mappings", stored))
        return {};
    AccountSymbolMap& map = _cache[scope];
    for (const auto& [system_symbol, broker_symbol] : stored->asKeyValueRange())
        map.set(system_symbol, broker_symbol);
    return map;
}

Result<QString> AccountSymbolMaps::set_account_broker_symbol_mapping(MappingScope scope,
                                                                     const QString& system_symbol,
                                                                     const QString& broker_symbol) {
    const auto store = scope.family == MappingFamily::Broker
                           ? &SymbolMappingRepository::set_broker_account_symbol_mapping
                           : &SymbolMappingRepository::set_remote_account_symbol_mapping;
    Result<QString> stored = (_repository.*store)(scope.account_id, system_symbol, broker_symbol);
    // An account that is not cached yet stays so, or this one pair would hide its others.
    if (const auto cached = _cache.find(scope); stored && cached != _cache.end())
        cached->second.set(system_symbol, *stored);
    return stored;
}

} // namespace morvane
