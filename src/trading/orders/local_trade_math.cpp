/*
 * Works out a symbol's math from its metadata and the demo specification, and can keep it by
 * symbol. The read also reports whether the store failed, which decides how long its result may be
 * served.
 */
#include "trading/orders/local_trade_math.h"

#include "base/core/clock.h"
#include "data/market/symbol.h"
#include "data/storage/symbol_repository.h"
#include "trading/demo/demo_engine.h"

namespace morvane {

std::optional<SymbolMetadataTradeMath> LocalTradeMath::math_for(const QString& symbol) const {
    const QString given = symbol.trimmed().toUpper();
    if (given.isEmpty())
        return std::nullopt;
    if (_reading == Reading::EveryCall)
        return _read_math(given).first;
    const auto known = _read.constFind(given);
    // A good read has no failure time and is served until the cache is cleared, even when its math
    // is absent. One that failed at 5000 ms is served up to 5999 and read anew from 6000. The
    // clock is set here, since a failure is kept only when there is one.
    if (known != _read.cend() &&
        (!known->failed_at || _clock->monotonic() - *known->failed_at < FAILED_READ_KEPT))
        return known->math;
    auto [math, failed] = _read_math(given);
    if (failed && !_clock)
        return math;
    _read.insert(given, {.math = math,
                         .failed_at = failed ? std::optional(_clock->monotonic()) : std::nullopt});
    return math;
}

std::pair<std::optional<SymbolMetadataTradeMath>, bool>
LocalTradeMath::_read_math(const QString& given) const {
    const QString bare = display_symbol_from_full(given);
    std::optional<ChartSymbolMetadata> row;
    bool failed = false;
    for (const QString& name : {given, bare}) {
        const auto stored = _symbols.get_chart_symbol_metadata(name);
        failed = failed || !stored;
        if (stored && *stored) {
            row = *stored;
            break;
        }
    }
    // A stored row read under another name is a good read.
    failed = failed && !row;
    if (!row && _chart_metadata)
        row = _chart_metadata(full_symbol(bare));
    const std::optional<demo::DemoSymbolSpec> spec =
        _demo ? _demo->spec_for_symbol(bare) : std::nullopt;
    return {symbol_metadata_trade_math(row, spec), failed};
}

} // namespace morvane
