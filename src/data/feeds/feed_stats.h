// What a chart feed reports about its connections and about the provider behind them.
#pragma once

#include "base/core/time_units.h"

#include <QString>

namespace morvane {

enum class LiveLineState {
    Red,    // nothing is connected
    Yellow, // connected, but no recent live data
    Green,
};

struct FeedStats {
    bool connected = false; // history or the live channel
    qint64 bytes_down = 0;  // since the feed was made
    qint64 bytes_up = 0;
    double bps_down = 0.0; // 0 when the feed leaves the speed to be derived from the counters
    double bps_up = 0.0;
    QString source;
    double last_live_data_wall_ts = 0.0; // epoch seconds; 0 before any live data
    LiveLineState live_line_state = LiveLineState::Red;
};

// The state of the provider from which the data server takes its bars.
struct ProviderState {
    bool online = false;
    // When the server last began and finished loading the provider's history; 0 for never.
    EpochMillis preload_started_at = 0;
    EpochMillis preload_finished_at = 0;

    bool operator==(const ProviderState&) const = default;
};

} // namespace morvane
