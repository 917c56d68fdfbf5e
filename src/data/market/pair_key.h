// A full symbol and a timeframe: the unit of loading, caching, live tails and saved view state.
#pragma once

#include "data/market/symbol.h"
#include "data/market/timeframe.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <tuple>

namespace morvane {

struct PairKey {
    PairKey() = default;
    // Trims and upper-cases both; a blank timeframe reads as "M1". No colon is added to the symbol.
    PairKey(const QString& symbol_text, const QString& timeframe_text)
        : symbol(normalized_symbol(symbol_text)), timeframe(normalized_timeframe(timeframe_text)) {}

    bool is_valid() const { return !symbol.isEmpty(); }

    friend bool operator==(const PairKey&, const PairKey&) = default;
    friend bool operator<(const PairKey& a, const PairKey& b) {
        return std::tie(a.symbol, a.timeframe) < std::tie(b.symbol, b.timeframe);
    }

    QString symbol;
    QString timeframe;
};

inline size_t qHash(const PairKey& pair, size_t seed = 0) {
    return qHashMulti(seed, pair.symbol, pair.timeframe);
}

} // namespace morvane

Q_DECLARE_METATYPE(morvane::PairKey)
