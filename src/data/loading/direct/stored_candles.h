// The candle store as direct loading uses it: guarded reads, and pruning of what cannot be right.
#pragma once

#include "data/loading/rules/maturity_policy.h"
#include "data/market/pair_key.h"

namespace morvane {

class BarGuard;
class CandleRepository;

// A failed read counts as no data, and a failed write is traced.
class StoredCandles {
public:
    StoredCandles(CandleRepository& candles, const BarGuard& guard);

    bool has_bars(const PairKey& pair);
    // These two include the current bar.
    Bars recent_bars(const PairKey& pair, int count);
    // Only the clean bars have passed the guard.
    MaturitySplit recent_bars_by_maturity(const PairKey& pair, int count);
    // Empty when the page holds a stale live bar.
    BarPage get_cached_history_before(const PairKey& pair, EpochSeconds before_t, int count);
    // Of the newest history bar, else of the current bar; 0 without either.
    EpochSeconds newest_time(const PairKey& pair);

    void upsert(const PairKey& pair, const Bars& bars);
    bool delete_bars_after(const PairKey& pair, EpochSeconds time);
    void clear(const PairKey& pair);

    // Deletes a current bar that lies in the future or far from the history.
    void prune_invalid_cached_current_bar(const PairKey& pair);
    // Deletes the bars in the future, and a tail that the guard rejects.
    void prune_invalid_cached_history_tail(const PairKey& pair, int sample_limit);

private:
    MaturitySplit _split(const PairKey& pair, const Bars& bars) const;
    EpochSeconds _last_history_time(const PairKey& pair);
    EpochSeconds _current_bar_time(const PairKey& pair);
    void _delete_current_bar(const PairKey& pair);

    CandleRepository& _candles;
    const BarGuard& _guard;
};

} // namespace morvane
