/*
 * Finds broker-clock cursors in the candle store, going from the exact bar to weaker evidence. A
 * lookup that finds nothing and one that fails both give 0, so the next step is still tried.
 */
#include "data/feeds/history/broker_cursors.h"

#include "base/core/numbers.h"
#include "base/core/trace.h"
#include "data/storage/candle_repository.h"

namespace morvane {
namespace {

EpochSeconds cursor_or_zero(const Result<std::optional<EpochSeconds>>& stored) {
    return succeeded_or_traced("broker cursor", stored) ? stored->value_or(0) : 0;
}

} // namespace

EpochSeconds stored_bar_cursor(CandleRepository& candles, const PairKey& pair, EpochSeconds time) {
    return time > 0 ? cursor_or_zero(candles.get_broker_open_ts(pair, time)) : 0;
}

EpochSeconds recovery_cursor(CandleRepository& candles, const PairKey& pair, EpochSeconds from_t,
                             EpochSeconds baseline_t) {
    // The first stored bar wins, so `from_t` is read only when the baseline has none.
    for (const EpochSeconds time : {baseline_t, from_t}) {
        if (const EpochSeconds cursor = stored_bar_cursor(candles, pair, time); cursor > 0)
            return cursor;
    }
    return cursor_or_zero(candles.get_last_broker_open_ts(pair));
}

EpochSeconds utc_to_cursor(CandleRepository& candles, const PairKey& pair, EpochSeconds time) {
    if (time <= 0)
        return 0;
    if (const EpochSeconds cursor = stored_bar_cursor(candles, pair, time); cursor > 0)
        return cursor;

    // An offset of 0 also stands for "not known", unless a stored bar vouches for it.
    const int offset = candles.get_utc_offset(pair).value_or(0);
    if (offset == 0 && cursor_or_zero(candles.get_last_broker_open_ts(pair)) <= 0)
        return 0;
    // Dividing as double keeps the fraction for rounding: an offset of 10799 s is 179.98 minutes,
    // rounds to 180 and moves `time` by 10800 s.
    const double offset_minutes = static_cast<double>(offset) / SECONDS_PER_MINUTE;
    return time + round_to_int(offset_minutes) * SECONDS_PER_MINUTE;
}

} // namespace morvane
