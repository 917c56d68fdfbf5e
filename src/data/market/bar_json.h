// The two JSON forms of a bar: the compact row of a history container and the keyed record.
#pragma once

#include "base/core/json.h"
#include "data/market/candle_payload.h"

#include <optional>

namespace morvane {

// A list of [time, broker_open_ts, open, high, low, close, volume]. The row of a bar that is
// still forming has an eighth element, 0.
Json bars_to_rows(const Bars& bars);

// Keeps the order and leaves out malformed rows. Every bar is labelled confirmed or not.
Bars bars_from_rows(const Json& rows, const QString& source = {});

// An object keyed by the field names of CandlePayload, without the fields that are not known.
Json bar_to_json(const CandlePayload& bar);

// Also reads the short keys (t, o, h, l, c, v, t_msc), the other names of the clock stamps, and
// "status": "closed" as confirmed. Nothing for a record that lacks a time or one of the prices.
std::optional<CandlePayload> bar_from_json(const Json& record);

// Epoch seconds, milliseconds or microseconds (told apart by size), or an ISO 8601 text that is
// UTC unless it names a zone. 0 for anything else.
EpochMillis coerce_epoch_milliseconds(const Json& value);

// The first usable UTC or broker clock stamp of a bar record or a control report, else 0.
EpochMillis utc_stamp_milliseconds(const Json& record);
EpochMillis broker_stamp_milliseconds(const Json& record);

} // namespace morvane
