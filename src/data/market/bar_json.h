// Bars and their times in JSON: the compact rows of history containers and live messages.
#pragma once

#include "base/core/json.h"
#include "data/market/candle_payload.h"

#include <optional>
#include <string_view>

namespace morvane {

// A list of [time, broker_open_ts, open, high, low, close, volume]. The row of a bar that is
// still forming has an eighth element, 0.
Json bars_to_rows(const Bars& bars);

// The bars of a list of rows, and how many rows it held.
struct BarRows {
    bool listed = false; // the rows came as a list
    std::size_t rows = 0;
    // In order, leaving out malformed rows. Every bar is labelled confirmed or not.
    Bars bars;

    bool all_well_formed() const { return listed && bars.size() == rows; }
    bool operator==(const BarRows&) const = default;
};

BarRows read_bar_rows(const Json& rows, const QString& source = {});

// The same from the JSON text of a list whose rows hold only numbers, read without a document:
// `at` is where the list starts, and moves past its end. Null, and `at` left alone, for a text
// that holds anything else there, which a document then has to read.
std::optional<BarRows> read_bar_rows_text(std::string_view text, std::size_t& at,
                                          const QString& source = {});

// Epoch seconds, milliseconds or microseconds (told apart by size), or an ISO 8601 text that is
// UTC unless it names a zone. 0 for anything else.
EpochMillis coerce_epoch_milliseconds(const Json& value);

} // namespace morvane
