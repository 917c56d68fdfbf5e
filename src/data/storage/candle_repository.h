// The stored candles and the current bar of each pair, keyed by full symbol (":EURUSD") and UTC
// time. Bars come back oldest first.
#pragma once

#include "base/core/clock.h"
#include "base/core/result.h"
#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <cstdint>
#include <optional>

namespace morvane {

class Database;

struct CandleCacheCounts {
    std::int64_t candles = 0;
    std::int64_t bar_current = 0;

    std::int64_t total() const { return candles + bar_current; }
};

class CandleRepository {
public:
    CandleRepository(Database& database, const Clock& clock) : _database(database), _clock(clock) {}

    // What decides which bars lie in the future.
    const Clock& clock() const { return _clock; }

    // Replaces bars of the same time, drops bars from the future, remembers the pair's UTC offset
    // and answers how many bars it wrote. One bar without its four prices fails them all.
    Result<int> upsert_bars(const PairKey& pair, const Bars& bars);
    Result<> set_current_bar(const PairKey& pair, const CandlePayload& bar);

    Result<Bars> get_bars(const PairKey& pair, EpochSeconds from = 0);
    // From `from` up to but not including `to`.
    Result<Bars> get_bars_range(const PairKey& pair, EpochSeconds from, EpochSeconds to);
    // The newest `limit` bars that open strictly before the time.
    // The times of the candles from `from` up to `to` (excluded), oldest first.
    Result<std::vector<EpochSeconds>> get_bar_times_range(const PairKey& pair, EpochSeconds from,
                                                          EpochSeconds to);
    // The oldest and the newest candle time from `from` up to `to` (excluded); none without one.
    Result<std::optional<std::pair<EpochSeconds, EpochSeconds>>>
    get_bar_time_bounds(const PairKey& pair, EpochSeconds from, EpochSeconds to);
    Result<BarPage> get_bars_before_page(const PairKey& pair, EpochSeconds before, int limit);
    // The current bar follows the newest candle, or takes its place when their times are equal.
    Result<Bars> get_recent_bars_with_current(const PairKey& pair, int limit);
    // Carries no `confirmed` label.
    Result<std::optional<CandlePayload>> get_current_bar(const PairKey& pair);

    // Of the newest candle; the current bar does not count.
    Result<std::optional<EpochSeconds>> get_last_bar_time(const PairKey& pair);

    // The broker open time of the candle at exactly that UTC time, and of the newest that has one.
    Result<std::optional<EpochSeconds>> get_broker_open_ts(const PairKey& pair, EpochSeconds time);
    Result<std::optional<EpochSeconds>> get_last_broker_open_ts(const PairKey& pair);
    // Broker open time minus UTC time of the oldest candle from `from` up to `to` (excluded) that
    // has both above 0.
    Result<std::optional<int>> get_first_broker_offset(const PairKey& pair, EpochSeconds from,
                                                       EpochSeconds to);

    // Broker clock minus UTC in seconds, as last known; 0 when nothing tells.
    Result<int> get_utc_offset(const PairKey& pair);

    Result<> delete_current_bar(const PairKey& pair);
    // Does nothing for a time of 0 or less.
    Result<> delete_bars_after(const PairKey& pair, EpochSeconds time);
    Result<> clear_symbol_timeframe_history(const PairKey& pair);

    Result<CandleCacheCounts> count_candle_cache_records();
    // Also forgets the UTC offsets. Answers the counts from before.
    Result<CandleCacheCounts> clear_all_candle_cache();

private:
    Database& _database;
    const Clock& _clock;
};

} // namespace morvane
