#include "trading/orders/local_trade_math.h"

#include "data/market/symbol.h"
#include "data/storage/symbol_repository.h"
#include "trading/demo/demo_engine.h"

namespace morvane {

std::optional<SymbolMetadataTradeMath> LocalTradeMath::math_for(const QString& symbol) const {
    const QString given = symbol.trimmed().toUpper();
    if (given.isEmpty())
        return std::nullopt;
    if (_reading == Reading::EveryCall)
        return _read_math(given);
    auto known = _read.constFind(given);
    if (known == _read.cend())
        known = _read.insert(given, _read_math(given));
    return *known;
}

std::optional<SymbolMetadataTradeMath> LocalTradeMath::_read_math(const QString& given) const {
    const QString bare = display_symbol_from_full(given);
    std::optional<ChartSymbolMetadata> row;
    for (const QString& name : {given, bare}) {
        if (const auto stored = _symbols.get_chart_symbol_metadata(name); stored && *stored) {
            row = *stored;
            break;
        }
    }
    if (!row && _chart_metadata)
        row = _chart_metadata(full_symbol(bare));
    const std::optional<demo::DemoSymbolSpec> spec =
        _demo ? _demo->spec_for_symbol(bare) : std::nullopt;
    return symbol_metadata_trade_math(row, spec);
}

} // namespace morvane
