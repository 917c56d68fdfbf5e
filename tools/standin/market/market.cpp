/*
 * Keeps the catalog of symbols and turns their bars into what the client receives. The catalog
 * starts with a synthetic history for each default instrument, and replace_minutes and
 * close_weekends swap a history for another in place. Lookups go through bare_name, so the same
 * symbol is found however these methods are given it. client_bars does the conversion from broker
 * bars to payloads.
 */
#include "standin/market/market.h"

#include "base/core/numbers.h"
#include "data/market/symbol.h"
#include "data/market/timeframe.h"
#include "standin/market/recorded_minutes.h"
#include "standin/market/synthetic_minutes.h"

#include <algorithm>

namespace morvane::standin {
namespace {

constexpr int MAX_DIGITS = 8;
constexpr std::ptrdiff_t MINUTES_TO_TELL_DIGITS = 1000;

std::string bare_name(const QString& symbol) {
    return display_symbol_from_full(symbol).toStdString();
}

// A recording tells no more about its symbol than how many decimals its prices have.
Instrument instrument_of_recording(const std::string& symbol,
                                   const std::vector<BrokerBar>& minutes) {
    Instrument instrument{.symbol = symbol, .digits = 1};
    for (std::ptrdiff_t i = 0; i < std::min(std::ssize(minutes), MINUTES_TO_TELL_DIGITS); ++i) {
        const double price = minutes[i].close;
        // Digits only grow: closes of 1.5 and then 1.2345 take them from 1 to 4. The maximum ends
        // the search for a price that no rounding reproduces.
        while (instrument.digits < MAX_DIGITS && round_to(price, instrument.digits) != price)
            ++instrument.digits;
    }
    return instrument;
}

} // namespace

Market::Market(const Clock& clock, MarketOptions options)
    : _clock(clock), _broker_offset_minutes(options.broker_offset_minutes) {
    for (const Instrument& instrument : default_instruments()) {
        _symbols.emplace_back(
            instrument, std::make_unique<SyntheticMinutes>(instrument, options.closed_weekends));
    }
}

void Market::replace_minutes(const QString& symbol, std::vector<BrokerBar> minutes) {
    const std::string name = bare_name(symbol);
    const auto known = std::ranges::find(_symbols, name, &SymbolHistory::name);
    const bool is_new = known == _symbols.end();
    // Must read the minutes before they are moved away below. A known symbol keeps its digits,
    // spread and other traits.
    Instrument instrument = is_new ? instrument_of_recording(name, minutes) : known->instrument();
    SymbolHistory recorded(std::move(instrument),
                           std::make_unique<RecordedMinutes>(std::move(minutes)));
    // Appending to a deque and assigning in place both keep the pointers from find valid, and live
    // streams hold such pointers.
    if (is_new)
        _symbols.push_back(std::move(recorded));
    else
        *known = std::move(recorded);
}

void Market::close_weekends(const QString& symbol) {
    const auto known = std::ranges::find(_symbols, bare_name(symbol), &SymbolHistory::name);
    if (known == _symbols.end() || !known->is_synthetic())
        return;
    // Copied first, since the assignment replaces the history that the instrument came from.
    const Instrument instrument = known->instrument();
    *known = SymbolHistory(instrument, std::make_unique<SyntheticMinutes>(instrument, true));
}

const SymbolHistory* Market::find(const QString& symbol) const {
    const auto found = std::ranges::find(_symbols, bare_name(symbol), &SymbolHistory::name);
    return found == _symbols.end() ? nullptr : &*found;
}

Bars Market::newest_bars(const QString& symbol, const QString& timeframe, int count) const {
    const SymbolHistory* history = find(symbol);
    if (!history)
        return {};
    return client_bars(
        *history,
        {.period = timeframe_seconds(timeframe), .limit = static_cast<std::size_t>(count)}, now());
}

Bars client_bars(const SymbolHistory& symbol, const SymbolHistory::Query& query, Moment now) {
    Bars bars;
    for (const BrokerBar& bar : symbol.bars(query, now.broker_ms())) {
        // With an offset of 120 minutes, a bar that opens at 10:00 on the broker's clock gets
        // 08:00 UTC as its time. If it spans five minutes, it is confirmed from 10:05:00 on.
        bars.push_back({.time = bar.open_ts - now.broker_offset(),
                        .broker_open_ts = bar.open_ts,
                        .open = bar.open,
                        .high = bar.high,
                        .low = bar.low,
                        .close = bar.close,
                        .volume = static_cast<double>(bar.volume),
                        .confirmed = bar.open_ts + query.period <= now.broker_time()});
    }
    return bars;
}

} // namespace morvane::standin
