// One symbol's bars as they stand at a given moment; every timeframe is folded from its minutes.
#pragma once

#include "standin/market/instruments.h"
#include "standin/market/minute_source.h"

#include <memory>

namespace morvane::standin {

// Epoch milliseconds as the broker's clock shows them.
using BrokerMillis = std::int64_t;

class SymbolHistory {
public:
    // Bars that open in [from, before); of those, the newest `limit`.
    struct Query {
        BrokerSeconds period = SECONDS_PER_MINUTE;
        BrokerSeconds from = 0;
        BrokerSeconds before = INT64_MAX;
        std::size_t limit = SIZE_MAX;
    };

    SymbolHistory(Instrument instrument, std::unique_ptr<MinuteSource> source);

    const Instrument& instrument() const { return _instrument; }
    const std::string& name() const { return _instrument.symbol; }
    // Invented rather than recorded.
    bool is_synthetic() const;

    // Oldest first. Nothing that happens after `now` shows, so the newest bar may be unfinished.
    std::vector<BrokerBar> bars(const Query& query, BrokerMillis now) const;

private:
    std::vector<BrokerBar> _minutes_so_far(BrokerSeconds day_start, BrokerMillis now) const;

    Instrument _instrument;
    std::unique_ptr<MinuteSource> _source;
};

} // namespace morvane::standin
