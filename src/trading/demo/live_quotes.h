// The demo engine has no feed of its own: its quotes are the newest bars that the charts push.
#pragma once

#include "data/market/candle_payload.h"
#include "trading/demo/records.h"

#include <QString>
#include <map>
#include <optional>

namespace morvane::demo {

// An unknown timeframe counts as longer than every known one.
EpochMillis bar_length_of(const QString& timeframe);

// Symbols are upper case, without an exchange.
class LiveQuotes {
public:
    // False when the bar has no price or is out of date, and so was ignored.
    bool push(const QString& symbol, const QString& timeframe, const CandlePayload& bar,
              EpochMillis now);

    std::optional<Tick> latest(const QString& symbol) const;
    // A first push may be a stale bar, so trading waits for the second.
    std::optional<Tick> for_market_actions(const QString& symbol) const;

private:
    struct Quote {
        Tick tick;
        QString timeframe;
        std::int64_t warmup_count = 0;
        std::map<QString, EpochMillis> newest_by_timeframe;
    };

    std::map<QString, Quote> _quotes;
};

} // namespace morvane::demo
