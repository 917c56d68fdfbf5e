// Turns UTC times into cursors on the broker's clock, from what the store remembers of a pair.
// Each gives 0 when the store does not know or cannot be read.
#pragma once

#include "base/core/time_units.h"
#include "data/market/pair_key.h"

namespace morvane {

class CandleRepository;

// The broker open time of the stored bar that opens exactly at `time`.
EpochSeconds stored_bar_cursor(CandleRepository& candles, const PairKey& pair, EpochSeconds time);

// That of the bar at `baseline_t`, else at `from_t`, else of the newest stored bar.
EpochSeconds recovery_cursor(CandleRepository& candles, const PairKey& pair, EpochSeconds from_t,
                             EpochSeconds baseline_t);

// That of the bar at `time`, else `time` moved by the pair's broker offset in whole minutes.
EpochSeconds utc_to_cursor(CandleRepository& candles, const PairKey& pair, EpochSeconds time);

} // namespace morvane
