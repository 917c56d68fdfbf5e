/*
 * Learns from the bars it is shown whether a symbol trades on Saturdays or Sundays, and tells from
 * that whether a day is a closed one. note_bars() only ever raises a symbol's level, first in
 * memory and then in the stored state, and is_closed() compares that level with the one the day
 * calls for. Both go through _known(), which fills a symbol's entry at its first use.
 */
#include "data/loading/history/trading_weekends.h"

#include "base/core/numbers.h"
#include "base/core/trace.h"
#include "data/storage/history_file_store.h"
#include "data/storage/state_repository.h"

#include <algorithm>

namespace morvane {
namespace {

// Days after a Thursday, the day on which the epoch begins.
constexpr int SATURDAY = 2;
constexpr int SUNDAY = 3;

const QString SUNDAYS = "sunday";
const QString EVERY_DAY = "saturday,sunday";

QString storage_key(const QString& symbol) {
    return "weekend_trading:" + symbol;
}

} // namespace

TradingWeekends::TradingWeekends(StateRepository& state, HistoryFileStore* day_files)
    : _state(state), _day_files(day_files) {}

void TradingWeekends::note_bars(const PairKey& pair, const Bars& bars) {
    // A weekly bar opens at the weekend whether or not anything trades then.
    if (timeframe_seconds(pair.timeframe) > SECONDS_PER_DAY)
        return;
    Trades seen = Trades::Weekdays;
    for (const CandlePayload& bar : bars)
        seen = std::max(seen, _needed_for(bar.identity()));
    // Weekday bars are dismissed before _known() is called, since that may read the state and the
    // day files.
    if (seen == Trades::Weekdays || seen <= _known(pair.symbol))
        return;
    _known(pair.symbol) = seen;
    succeeded_or_traced(
        "remember weekend trading",
        _state.set_kv(storage_key(pair.symbol), seen == Trades::Sundays ? SUNDAYS : EVERY_DAY));
}

bool TradingWeekends::is_closed(const QString& symbol, EpochSeconds day_start) {
    // With Sundays known, a Sunday is open but a Saturday still needs EveryDay and is closed. No
    // level lies below Weekdays, so a weekday is never closed.
    return _known(symbol) < _needed_for(day_start);
}

TradingWeekends::Trades TradingWeekends::_needed_for(EpochSeconds broker_time) {
    // A time of 172800 is two whole days into the week, which gives 2, a Saturday.
    switch (floor_mod(broker_time, SECONDS_PER_WEEK) / SECONDS_PER_DAY) {
    case SATURDAY:
        return Trades::EveryDay;
    case SUNDAY:
        return Trades::Sundays;
    default:
        return Trades::Weekdays;
    }
}

TradingWeekends::Trades& TradingWeekends::_known(const QString& symbol) {
    const auto [entry, is_new] = _by_symbol.try_emplace(symbol, Trades::Weekdays);
    if (is_new) {
        const QString stored = _state.get_kv(storage_key(symbol)).value_or(QString());
        // A complete Saturday on file outranks a stored "sunday".
        if (stored == EVERY_DAY ||
            (_day_files && _day_files->has_complete_saturday(symbol).value_or(false)))
            entry->second = Trades::EveryDay;
        else if (stored == SUNDAYS)
            entry->second = Trades::Sundays;
    }
    return entry->second;
}

} // namespace morvane
