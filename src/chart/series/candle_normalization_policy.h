// Turns incoming bars into an ordered list of well-formed candles.
#pragma once

#include "chart/series/candle.h"
#include "data/market/candle_payload.h"

#include <optional>

namespace morvane {

// Nothing for a bar without a positive time or with a price that is not finite.
std::optional<Candle> parse_candle(const CandlePayload& payload);
Candles parse_candle_payloads(std::span<const CandlePayload> payloads);
// The bar as a payload of its time, prices and volume.
CandlePayload payload_of(const Candle& candle);

// With its high and low covering its body.
Candle covering_body(Candle candle);
// Sorted by time with one bar per time (the later one wins), each covering its body.
Candles coalesce_candles(Candles candles);

// The median time between neighbouring bars.
EpochSeconds infer_candle_spacing(CandleSpan candles, EpochSeconds fallback);

} // namespace morvane
