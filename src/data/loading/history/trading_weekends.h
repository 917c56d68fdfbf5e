// Remembers which symbols trade at weekends, so that a missing day can be told from a closed one.
#pragma once

#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <map>

namespace morvane {

class HistoryFileStore;
class StateRepository;

class TradingWeekends {
public:
    // `day_files` may be null.
    TradingWeekends(StateRepository& state, HistoryFileStore* day_files);

    void note_bars(const PairKey& pair, const Bars& bars);

    // True for a Saturday or Sunday on which the symbol has never been seen to trade. A Saturday
    // bar speaks for Sundays too.
    bool is_closed(const QString& symbol, EpochSeconds day_start);

private:
    // Ascending: each level takes in the one before.
    enum class Trades { Weekdays, Sundays, EveryDay };

    static Trades _needed_for(EpochSeconds broker_time);
    Trades& _known(const QString& symbol);

    StateRepository& _state;
    HistoryFileStore* _day_files;
    std::map<QString, Trades> _by_symbol;
};

} // namespace morvane
