/*
 * Puts bars into the order the series code relies on, ascending with one bar per identity, and
 * checks for it.
 */
#include "data/market/candle_payload.h"

#include <algorithm>
#include <cmath>

namespace morvane {

bool CandlePayload::has_finite_prices() const {
    return std::isfinite(open) && std::isfinite(high) && std::isfinite(low) && std::isfinite(close);
}

Bars sorted_unique_bars(Bars bars) {
    std::erase_if(bars, [](const CandlePayload& bar) { return bar.identity() <= 0; });
    // The sort must be stable: given 60a, 120, 60b it yields 60a, 60b, 120, and the later 60b is
    // then the one kept.
    if (!std::ranges::is_sorted(bars, {}, &CandlePayload::identity))
        std::ranges::stable_sort(bars, {}, &CandlePayload::identity);

    // Run backwards, `unique` keeps the last bar of each identity.
    const auto same_bar = [](const CandlePayload& a, const CandlePayload& b) {
        return a.identity() == b.identity();
    };
    const auto kept_end = std::unique(bars.rbegin(), bars.rend(), same_bar);
    // The kept bars have gathered at the back, so the leftovers are cut from the front.
    bars.erase(bars.begin(), kept_end.base());
    return bars;
}

bool is_sorted_unique(BarSpan bars) {
    // Starting from 0 also rejects a first identity that is not positive.
    EpochSeconds previous = 0;
    for (const CandlePayload& bar : bars) {
        if (bar.identity() <= previous)
            return false;
        previous = bar.identity();
    }
    return true;
}

Bars newest_bars(BarSpan series, std::size_t count) {
    const BarSpan newest = series.last(std::min(count, series.size()));
    return {newest.begin(), newest.end()};
}

} // namespace morvane
