// Where the stand-in gets a symbol's one-minute bars from, a broker day at a time.
#pragma once

#include "base/core/time_units.h"

#include <cstdint>
#include <vector>

namespace morvane::standin {

// Epoch seconds as the broker's clock shows them.
using BrokerSeconds = std::int64_t;

// The start of the period that holds a time. Weeks begin on Sunday, the epoch's fourth day.
constexpr BrokerSeconds period_start(BrokerSeconds time, BrokerSeconds period) {
    const BrokerSeconds origin = period == SECONDS_PER_WEEK ? 3 * SECONDS_PER_DAY : 0;
    return time - ((time - origin) % period + period) % period;
}

struct BrokerBar {
    BrokerSeconds open_ts = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    std::int64_t volume = 0;

    bool operator==(const BrokerBar&) const = default;
};

class MinuteSource {
public:
    struct Days {
        BrokerSeconds first = 0;
        BrokerSeconds last = 0;
    };

    virtual ~MinuteSource() = default;

    // The starts of the oldest and the newest day that can hold bars at the given time.
    virtual Days days(BrokerSeconds now) const = 0;
    // All minutes of a day, oldest first, those still to come included; none on a closed day.
    virtual std::vector<BrokerBar> minutes_of(BrokerSeconds day_start) const = 0;
};

} // namespace morvane::standin
