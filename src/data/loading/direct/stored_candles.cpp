/*
 * Wraps the candle repository for one pair at a time: reads turn failures into empty results, and
 * bars are checked for maturity and by the guard before a chart gets them. History bars and the
 * current bar are stored apart, so each pruning method looks at both times and deletes from each
 * as needed. Times are epoch seconds, and 0 stands for no bar throughout.
 */
#include "data/loading/direct/stored_candles.h"

#include "base/core/trace.h"
#include "data/loading/rules/bar_guard.h"
#include "data/storage/candle_repository.h"

#include <algorithm>
#include <cstdlib>

namespace morvane {
namespace {

// How far the newest bars of a sound store may lie apart.
EpochSeconds tail_tolerance(const PairKey& pair) {
    return 2 * EpochSeconds{timeframe_seconds(pair.timeframe)};
}

// The grace lets a bar lie slightly ahead of the trusted clock without being taken for a future
// one.
EpochSeconds future_cutoff(const PairKey& pair, const BarGuard& guard) {
    return guard.trusted_now_seconds() + future_grace_seconds(timeframe_seconds(pair.timeframe));
}

// Searches for the greatest time instead of taking the last bar, so it does not depend on the
// order.
EpochSeconds newest_time_of(const Bars& bars) {
    return bars.empty() ? 0 : std::ranges::max(bars, {}, &CandlePayload::time).time;
}

} // namespace

StoredCandles::StoredCandles(CandleRepository& candles, const BarGuard& guard)
    : _candles(candles), _guard(guard) {}

bool StoredCandles::has_bars(const PairKey& pair) {
    return !recent_bars(pair, 1).empty();
}

Bars StoredCandles::recent_bars(const PairKey& pair, int count) {
    return _candles.get_recent_bars_with_current(pair, count).value_or(Bars{});
}

MaturitySplit StoredCandles::recent_bars_by_maturity(const PairKey& pair, int count) {
    // Splits before the guard runs, so that the dirty bars come back just as they were read.
    MaturitySplit split = _split(pair, recent_bars(pair, count));
    split.clean = _guard.sanitize_bar_series_for_chart(pair.timeframe, std::move(split.clean));
    return split;
}

BarPage StoredCandles::get_cached_history_before(const PairKey& pair, EpochSeconds before_t,
                                                 int count) {
    BarPage page = _candles.get_bars_before_page(pair, before_t, count).value_or(BarPage{});
    // A single dirty bar discards the whole page, and has_more with it. HistoryExpansion then sees
    // no local page and turns to the feed if it is connected.
    if (!_split(pair, page.bars).dirty.empty())
        return {};
    page.bars = _guard.sanitize_bar_series_for_chart(pair.timeframe, std::move(page.bars));
    return page;
}

EpochSeconds StoredCandles::newest_time(const PairKey& pair) {
    const EpochSeconds history_time = _last_history_time(pair);
    return history_time > 0 ? history_time : _current_bar_time(pair);
}

void StoredCandles::upsert(const PairKey& pair, const Bars& bars) {
    if (!bars.empty())
        succeeded_or_traced("store candles", _candles.upsert_bars(pair, bars));
}

bool StoredCandles::delete_bars_after(const PairKey& pair, EpochSeconds time) {
    return succeeded_or_traced("prune candles", _candles.delete_bars_after(pair, time));
}

void StoredCandles::clear(const PairKey& pair) {
    succeeded_or_traced("clear candles", _candles.clear_symbol_timeframe_history(pair));
}

void StoredCandles::prune_invalid_cached_current_bar(const PairKey& pair) {
    const EpochSeconds current = _current_bar_time(pair);
    if (current <= 0)
        return;
    const EpochSeconds history = _last_history_time(pair);
    // With one-minute bars the tolerance is 120 seconds: a current bar 120 seconds from the newest
    // history bar stays, one 180 seconds away goes. The distance counts in both directions, and
    // without history only the future check applies.
    const bool is_detached = history > 0 && std::abs(current - history) > tail_tolerance(pair);
    if (is_detached || current > future_cutoff(pair, _guard))
        _delete_current_bar(pair);
}

void StoredCandles::prune_invalid_cached_history_tail(const PairKey& pair, int sample_limit) {
    const EpochSeconds cutoff = future_cutoff(pair, _guard);
    if (_last_history_time(pair) > cutoff) {
        // If the delete fails, the method stops, as the sample below would still contain the
        // future bars.
        if (!delete_bars_after(pair, cutoff))
            return;
        if (_current_bar_time(pair) > cutoff)
            _delete_current_bar(pair);
    }

    // The second pass compares the newest bar read with the newest one the guard accepts. For
    // one-minute bars and a newest accepted time of 6000, the limit is 6120: a sample ending at
    // 6120 is left alone, while one ending at 6180 loses all history after 6000, and the current
    // bar too if it lies beyond 6120.
    const Bars sample = recent_bars(pair, sample_limit);
    const EpochSeconds newest_sound =
        newest_time_of(_guard.sanitize_bar_series_for_chart(pair.timeframe, sample));
    const EpochSeconds limit = newest_sound + tail_tolerance(pair);
    // When the guard accepts no bar there is no time to cut at, so nothing is deleted.
    if (newest_sound <= 0 || newest_time_of(sample) <= limit)
        return;
    if (delete_bars_after(pair, newest_sound) && _current_bar_time(pair) > limit)
        _delete_current_bar(pair);
}

MaturitySplit StoredCandles::_split(const PairKey& pair, const Bars& bars) const {
    const int length = timeframe_seconds(pair.timeframe);
    return split_mature_unconfirmed(bars, [&](const CandlePayload& bar) {
        return is_mature_at(bar.time, length, _guard.trusted_now_seconds(bar));
    });
}

EpochSeconds StoredCandles::_last_history_time(const PairKey& pair) {
    // The outer value_or covers a failed read, the inner one a pair without history; both give 0.
    return _candles.get_last_bar_time(pair).value_or(std::nullopt).value_or(0);
}

EpochSeconds StoredCandles::_current_bar_time(const PairKey& pair) {
    const auto bar = _candles.get_current_bar(pair).value_or(std::nullopt);
    return bar ? bar->time : 0;
}

void StoredCandles::_delete_current_bar(const PairKey& pair) {
    succeeded_or_traced("prune the current bar", _candles.delete_current_bar(pair));
}

} // namespace morvane
