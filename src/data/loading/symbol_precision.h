// How many decimals a symbol's prices have: from the data server's metadata, else from the price.
#pragma once

#include "data/market/symbol_records.h"

#include <optional>

namespace morvane {

class CandleStore;
class LoadingHost;

struct PricePrecision {
    int digits = 2;
    double min_move = 0.01;

    bool operator==(const PricePrecision&) const = default;
};

// Symbols may be bare or full.
class SymbolPrecision {
public:
    SymbolPrecision(CandleStore& store, const LoadingHost& host);

    // Nothing for a row that is incomplete or that came from another data server.
    std::optional<ChartSymbolMetadata> chart_symbol_metadata_for(const QString& symbol) const;

    PricePrecision precision_for(const QString& symbol, double last_close) const;

private:
    CandleStore& _store;
    const LoadingHost& _host;
};

} // namespace morvane
