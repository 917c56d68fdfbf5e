// A symbol's trade math from the sources on this machine: the stored metadata, the chart's
// metadata, then the demo engine's specification. Read again at every call.
#pragma once

#include "trading/orders/symbol_trade_math.h"

#include <functional>
#include <memory>

namespace morvane {

class DemoEngine;
class SymbolRepository;

class LocalTradeMath {
public:
    using ChartMetadata = std::function<std::optional<ChartSymbolMetadata>(const QString&)>;

    LocalTradeMath(SymbolRepository& symbols, std::shared_ptr<DemoEngine> demo,
                   ChartMetadata chart_metadata = {})
        : _symbols(symbols), _demo(std::move(demo)), _chart_metadata(std::move(chart_metadata)) {}

    // Plain or full symbols; absent when the precision or point value is unknown.
    std::optional<SymbolMetadataTradeMath> math_for(const QString& symbol) const;

private:
    SymbolRepository& _symbols;
    std::shared_ptr<DemoEngine> _demo;
    ChartMetadata _chart_metadata;
};

} // namespace morvane
