#include "standin/market/symbol_history.h"

#include "standin/market/forming_minute.h"
#include "standin/market/synthetic_minutes.h"

#include <algorithm>
#include <utility>

namespace morvane::standin {
namespace {

void prepend_minute(BrokerBar& bar, const BrokerBar& minute) {
    bar.open = minute.open;
    bar.high = std::max(bar.high, minute.high);
    bar.low = std::min(bar.low, minute.low);
    bar.volume += minute.volume;
}

} // namespace

SymbolHistory::SymbolHistory(Instrument instrument, std::unique_ptr<MinuteSource> source)
    : _instrument(std::move(instrument)), _source(std::move(source)) {}

bool SymbolHistory::is_synthetic() const {
    return dynamic_cast<const SyntheticMinutes*>(_source.get()) != nullptr;
}

std::vector<BrokerBar> SymbolHistory::bars(const Query& query, BrokerMillis now) const {
    const MinuteSource::Days days = _source->days(now / 1000);
    // A bar that opens before the cursor is served whole, so the walk starts at that bar's end.
    const BrokerSeconds newest_open =
        period_start(std::min(query.before - 1, now / 1000), query.period);
    const BrokerSeconds end = std::min(newest_open + query.period - 1, now / 1000);

    std::vector<BrokerBar> bars;
    bool full = false;
    for (BrokerSeconds day = std::min(days.last, period_start(end, SECONDS_PER_DAY));
         day >= days.first && day + SECONDS_PER_DAY > query.from && !full; day -= SECONDS_PER_DAY) {
        const std::vector<BrokerBar> minutes = _minutes_so_far(day, now);
        for (auto minute = minutes.rbegin(); minute != minutes.rend() && !full; ++minute) {
            if (minute->open_ts > end)
                continue;
            if (!bars.empty() && minute->open_ts >= bars.back().open_ts) {
                prepend_minute(bars.back(), *minute);
                continue;
            }
            const BrokerSeconds open_ts = period_start(minute->open_ts, query.period);
            full = bars.size() == query.limit || open_ts < query.from;
            if (!full)
                bars.emplace_back(*minute).open_ts = open_ts;
        }
    }
    std::reverse(bars.begin(), bars.end());
    return bars;
}

std::vector<BrokerBar> SymbolHistory::_minutes_so_far(BrokerSeconds day_start,
                                                      BrokerMillis now) const {
    std::vector<BrokerBar> minutes = _source->minutes_of(day_start);
    while (!minutes.empty() && minutes.back().open_ts * 1000 > now)
        minutes.pop_back();
    if (!minutes.empty()) {
        BrokerBar& newest = minutes.back();
        newest = forming_minute(newest, now - newest.open_ts * 1000, _instrument);
    }
    return minutes;
}

} // namespace morvane::standin
