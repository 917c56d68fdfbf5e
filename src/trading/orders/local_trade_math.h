// A symbol's trade math from the sources on this machine: the stored metadata, the chart's
// metadata, then the demo engine's specification. Read again at every call, or once a symbol.
#pragma once

#include "base/core/time_units.h"
#include "trading/orders/symbol_trade_math.h"

#include <QHash>
#include <functional>
#include <memory>
#include <utility>

namespace morvane {

class Clock;
class DemoEngine;
class SymbolRepository;

class LocalTradeMath {
public:
    using ChartMetadata = std::function<std::optional<ChartSymbolMetadata>(const QString&)>;
    // Once a symbol: what was read stands until `metadata_changed`, so that a caller that asks for
    // many positions of a few symbols reads the store a few times. A read that the store failed,
    // with what stood in for the stored row, stands only for `FAILED_READ_KEPT` on `clock`, or
    // without a clock till the next call. Kept for one thread.
    enum class Reading { EveryCall, OncePerSymbol };
    // Read again at every call, a failing store would be read for each symbol of every redraw of
    // Live Trades and for each new record of a money-management pass, and a store kept busy fails
    // a read only after its time-out.
    static constexpr Millis FAILED_READ_KEPT{1000};

    LocalTradeMath(SymbolRepository& symbols, std::shared_ptr<DemoEngine> demo,
                   ChartMetadata chart_metadata = {}, Reading reading = Reading::EveryCall,
                   const Clock* clock = nullptr)
        : _symbols(symbols),
          _demo(std::move(demo)),
          _chart_metadata(std::move(chart_metadata)),
          _reading(reading),
          _clock(clock) {}

    // Plain or full symbols; absent when the precision or point value is unknown.
    std::optional<SymbolMetadataTradeMath> math_for(const QString& symbol) const;
    // The symbol catalog has stored new metadata: each symbol is read afresh at its next call.
    void metadata_changed() { _read.clear(); }

private:
    struct Read {
        std::optional<SymbolMetadataTradeMath> math;
        // Set when the store failed: the math is what the other sources gave in its place.
        std::optional<Millis> failed_at;
    };
    // The math, and whether the store failed.
    std::pair<std::optional<SymbolMetadataTradeMath>, bool> _read_math(const QString& given) const;

    SymbolRepository& _symbols;
    std::shared_ptr<DemoEngine> _demo;
    ChartMetadata _chart_metadata;
    Reading _reading;
    const Clock* _clock;
    mutable QHash<QString, Read> _read;
};

} // namespace morvane
