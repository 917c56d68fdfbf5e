// How far the broker's clock is ahead of UTC, in seconds, as its bars tell.
#pragma once

#include "data/market/candle_payload.h"

#include <cstdint>
#include <optional>

namespace morvane {

// Nothing for a difference too large to be a time zone's.
std::optional<int> plausible_offset(std::optional<std::int64_t> seconds);
std::optional<int> utc_offset_of(const CandlePayload& bar);

} // namespace morvane
