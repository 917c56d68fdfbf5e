// The stand-in's broker: its clock and its symbols, with their bars in the client's terms.
#pragma once

#include "base/core/clock.h"
#include "data/market/candle_payload.h"
#include "standin/market/symbol_history.h"

#include <QString>
#include <deque>

namespace morvane::standin {

struct MarketOptions {
    int broker_offset_minutes = 120; // broker clock minus UTC
    bool closed_weekends = false;
};

// One reading of the clock. All that goes into one answer is taken at the same moment.
struct Moment {
    EpochMillis utc_ms = 0;
    int broker_offset_minutes = 0;

    BrokerSeconds broker_offset() const { return broker_offset_minutes * SECONDS_PER_MINUTE; }
    BrokerMillis broker_ms() const { return utc_ms + broker_offset() * 1000; }
    BrokerSeconds broker_time() const { return broker_ms() / 1000; }
};

class Market {
public:
    Market(const Clock& clock, MarketOptions options);

    Moment now() const { return {_clock.now_ms(), _broker_offset_minutes}; }

    // Serves these minutes, oldest first and at least one, in place of the symbol's synthetic
    // ones. An unknown symbol is added to the catalog.
    void replace_minutes(const QString& symbol, std::vector<BrokerBar> minutes);
    // Shuts one synthetic symbol on the broker's Saturday and Sunday, as `closed_weekends` does
    // for all, while the others trade on. A recorded symbol keeps its own days.
    void close_weekends(const QString& symbol);

    // In catalog order.
    const std::deque<SymbolHistory>& symbols() const { return _symbols; }
    // Null for an unknown symbol. The address stays valid for the life of the market.
    const SymbolHistory* find(const QString& symbol) const;

    // What a client should hold now: the newest `count` bars, the forming one unconfirmed.
    Bars newest_bars(const QString& symbol, const QString& timeframe, int count) const;

private:
    const Clock& _clock;
    int _broker_offset_minutes;
    std::deque<SymbolHistory> _symbols;
};

// The bars of a query as they go to the client.
Bars client_bars(const SymbolHistory& symbol, const SymbolHistory::Query& query, Moment now);

} // namespace morvane::standin
