// A symbol's trade math from the sources on this machine: the stored metadata, the chart's
// metadata, then the demo engine's specification. Read again at every call, or once a symbol.
#pragma once

#include "trading/orders/symbol_trade_math.h"

#include <QHash>
#include <functional>
#include <memory>

namespace morvane {

class DemoEngine;
class SymbolRepository;

class LocalTradeMath {
public:
    using ChartMetadata = std::function<std::optional<ChartSymbolMetadata>(const QString&)>;
    // Once a symbol: what was read stands until `metadata_changed`, so that a caller that asks for
    // many positions of a few symbols reads the store a few times. Kept for one thread.
    enum class Reading { EveryCall, OncePerSymbol };

    LocalTradeMath(SymbolRepository& symbols, std::shared_ptr<DemoEngine> demo,
                   ChartMetadata chart_metadata = {}, Reading reading = Reading::EveryCall)
        : _symbols(symbols),
          _demo(std::move(demo)),
          _chart_metadata(std::move(chart_metadata)),
          _reading(reading) {}

    // Plain or full symbols; absent when the precision or point value is unknown.
    std::optional<SymbolMetadataTradeMath> math_for(const QString& symbol) const;
    // The symbol catalog has stored new metadata: each symbol is read afresh at its next call.
    void metadata_changed() { _read.clear(); }

private:
    std::optional<SymbolMetadataTradeMath> _read_math(const QString& given) const;

    SymbolRepository& _symbols;
    std::shared_ptr<DemoEngine> _demo;
    ChartMetadata _chart_metadata;
    Reading _reading;
    mutable QHash<QString, std::optional<SymbolMetadataTradeMath>> _read;
};

} // namespace morvane
