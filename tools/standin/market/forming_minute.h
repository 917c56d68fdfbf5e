// Unfolds a finished minute tick by tick, so that what is streamed ends in what history holds.
#pragma once

#include "standin/market/instruments.h"
#include "standin/market/minute_source.h"

namespace morvane::standin {

inline constexpr std::int64_t TICK_INTERVAL_MS = 250;

// The minute as it stands `elapsed_ms` after its open. Its range and volume only ever grow.
BrokerBar forming_minute(const BrokerBar& finished, std::int64_t elapsed_ms,
                         const Instrument& instrument);

} // namespace morvane::standin
