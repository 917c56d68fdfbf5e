// The statements on the tables `candles` and `bar_current`, which CandleRepository and the chart
// cache share. Rows are keyed by full symbol, timeframe and UTC open time.
#pragma once

#include "base/core/result.h"
#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <limits>
#include <optional>

namespace morvane {
class Sql;
}

namespace morvane::candle_tables {

inline constexpr EpochSeconds END_OF_TIME = std::numeric_limits<EpochSeconds>::max();

// Skips bars without a time or later than `latest`, and answers how many it wrote. A current bar
// with the time of a written bar is dropped, since it would hide the newer values.
Result<int> upsert(Sql& sql, const PairKey& pair, const Bars& bars,
                   EpochSeconds latest = END_OF_TIME);
void set_current(Sql& sql, const PairKey& pair, const CandlePayload& bar);
void delete_current(Sql& sql, const PairKey& pair);
void clear_pair(Sql& sql, const PairKey& pair);

// The current bar is not labelled confirmed or unconfirmed.
std::optional<CandlePayload> current(Sql& sql, const PairKey& pair);
// From `from` up to but not including `to`.
Bars range(Sql& sql, const PairKey& pair, EpochSeconds from, EpochSeconds to);
BarPage page_before(Sql& sql, const PairKey& pair, EpochSeconds before, int limit);
// The newest bars, with `current_bar` after them or in place of the last.
Bars recent_with(Sql& sql, const PairKey& pair, const std::optional<CandlePayload>& current_bar,
                 int limit);

} // namespace morvane::candle_tables
