// The prices that the demo account sees, rounded to each symbol's digits.
#pragma once

#include "trading/demo/live_quotes.h"
#include "trading/demo/market_tables.h"

namespace morvane::demo {

struct Market {
    Database& db;
    const LiveQuotes& live;

    Result<DemoSymbolSpec> spec(const QString& symbol) const;

    // For valuing and closing: the latest push, or else a stored price.
    Result<Tick> public_quote(const QString& symbol) const;
    // For opening and filling, which stored prices never do.
    std::optional<Tick> quote_for_market_actions(const DemoSymbolSpec& spec) const;
};

} // namespace morvane::demo
