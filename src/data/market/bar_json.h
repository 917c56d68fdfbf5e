// Bars and their times in JSON: the compact rows of history containers and live messages.
#pragma once

#include "base/core/json.h"
#include "data/market/candle_payload.h"

namespace morvane {

// A list of [time, broker_open_ts, open, high, low, close, volume]. The row of a bar that is
// still forming has an eighth element, 0.
Json bars_to_rows(const Bars& bars);

// Keeps the order and leaves out malformed rows. Every bar is labelled confirmed or not.
Bars bars_from_rows(const Json& rows, const QString& source = {});

// Epoch seconds, milliseconds or microseconds (told apart by size), or an ISO 8601 text that is
// UTC unless it names a zone. 0 for anything else.
EpochMillis coerce_epoch_milliseconds(const Json& value);

} // namespace morvane
