/*
 * Checks the bar rows of an answer, then fills in what follows from each bar's times and sorts the
 * result. The JSON overload reads the rows and passes them on.
 */
#include "data/feeds/proxy_bars.h"

#include "base/core/numbers.h"
#include "data/market/bar_json.h"

#include <algorithm>

namespace morvane {

Result<Bars> read_proxy_bars(const Json& rows, EpochSeconds bar_seconds) {
    return read_proxy_bars(read_bar_rows(rows), bar_seconds);
}

Result<Bars> read_proxy_bars(BarRows rows, EpochSeconds bar_seconds) {
    if (!rows.listed)
        return fail("the answer holds no list of bars");
    Bars bars = std::move(rows.bars);
    const auto lacks_broker_time = [](const CandlePayload& bar) { return bar.broker_open_ts <= 0; };
    // A bar count that differs from the row count means that some row yielded no bar.
    if (bars.size() != rows.rows || std::ranges::any_of(bars, lacks_broker_time))
        return fail("the answer holds a malformed bar");

    for (CandlePayload& bar : bars) {
        bar.close_time_utc = bar.time + bar_seconds;
        // A broker open of 7200 against a time of 3600 gives 60 minutes.
        bar.broker_offset_minutes =
            saturate_to_int((bar.broker_open_ts - bar.time) / SECONDS_PER_MINUTE);
    }
    return sorted_unique_bars(std::move(bars));
}

} // namespace morvane
