// What a chart feed answers to its history requests.
#pragma once

#include "base/core/time_units.h"
#include "data/market/candle_payload.h"

#include <QString>
#include <vector>

namespace morvane {

enum class HistoryMode { Preload, Recover };

// The answer to a preload or a recovery. Cursors and days are on the broker's clock, 0 for none.
struct HistoryBatchResponse {
    QString request_id;
    HistoryMode mode = HistoryMode::Preload;
    QString source;
    Bars bars; // oldest first
    EpochSeconds latest_broker_open_ts = 0;
    EpochSeconds oldest_broker_open_ts = 0;
    bool has_more = false; // the server has older bars
    EpochSeconds next_cursor = 0;
    EpochSeconds bridge_day_start = 0; // the day in which the answer begins
    EpochSeconds current_day_start = 0;
};

// One broker day, [start, end).
struct ServerDay {
    EpochSeconds start = 0;
    EpochSeconds end = 0;

    bool operator==(const ServerDay&) const = default;
};

// One page of older history. Cursors and days are on the broker's clock, 0 for none.
struct HistoryPageResponse {
    QString request_id;
    QString source;
    Bars bars;                     // oldest first
    bool has_more = false;         // the server has older days
    bool server_day_valid = false; // the page holds bars
    EpochSeconds target_day_start = 0;
    EpochSeconds target_day_end = 0;
    std::vector<ServerDay> server_days; // as the server listed them
    EpochSeconds next_cursor = 0;
    // Why there is no page: the server's reason or "no-data", "http-<status>" or "request-error".
    QString reason;

    // A failed request says nothing about where history ends, although `has_more` is false.
    bool request_failed() const { return reason == "request-error" || reason.startsWith("http-"); }
};

} // namespace morvane
