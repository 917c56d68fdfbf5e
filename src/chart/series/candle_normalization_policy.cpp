/*
 * Checks and orders incoming bars. Payloads are parsed one by one and unusable ones dropped;
 * coalescing then gives the strictly rising times that the rest of the series code searches and
 * merges by. The functions keep no state between calls.
 */
#include "chart/series/candle_normalization_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane {

CandlePayload payload_of(const Candle& candle) {
    return {.time = candle.time,
            .open = candle.open,
            .high = candle.high,
            .low = candle.low,
            .close = candle.close,
            .volume = candle.volume};
}

std::optional<Candle> parse_candle(const CandlePayload& payload) {
    const bool finite = std::isfinite(payload.open) && std::isfinite(payload.high) &&
                        std::isfinite(payload.low) && std::isfinite(payload.close);
    if (payload.time <= 0 || !finite)
        return std::nullopt;
    // A volume that is not finite costs the bar its volume, not its place.
    const double volume = std::isfinite(payload.volume) ? payload.volume : 0.0;
    return Candle{payload.time, payload.open, payload.high, payload.low, payload.close, volume};
}

Candles parse_candle_payloads(std::span<const CandlePayload> payloads) {
    Candles candles;
    candles.reserve(payloads.size());
    for (const CandlePayload& payload : payloads) {
        if (const auto candle = parse_candle(payload))
            candles.push_back(*candle);
    }
    return candles;
}

Candle covering_body(Candle candle) {
    candle.high = std::max({candle.high, candle.open, candle.close});
    candle.low = std::min({candle.low, candle.open, candle.close});
    return candle;
}

Candles coalesce_candles(Candles candles) {
    // The sort must be stable: bars of equal time keep their incoming order, which lets the later
    // one win below. Lists already in order skip it.
    if (!std::ranges::is_sorted(candles, {}, &Candle::time))
        std::ranges::stable_sort(candles, {}, &Candle::time);

    Candles unique;
    unique.reserve(candles.size());
    for (Candle candle : candles) {
        candle = covering_body(candle);
        if (!unique.empty() && unique.back().time == candle.time)
            unique.back() = candle;
        else
            unique.push_back(candle);
    }
    return unique;
}

EpochSeconds infer_candle_spacing(CandleSpan candles, EpochSeconds fallback) {
    std::vector<EpochSeconds> gaps;
    gaps.reserve(candles.size());
    for (std::size_t i = 1; i < candles.size(); ++i) {
        // Repeated or backward times give no gap, so the result is positive unless the fallback is
        // used.
        if (candles[i].time > candles[i - 1].time)
            gaps.push_back(candles[i].time - candles[i - 1].time);
    }
    if (gaps.empty())
        return fallback;
    // Gaps of 60, 60 and 7200 give 60, so a few long breaks do not matter. Of an even number, the
    // upper middle one is taken.
    const auto median = gaps.begin() + std::ssize(gaps) / 2;
    std::ranges::nth_element(gaps, median);
    return *median;
}

} // namespace morvane
