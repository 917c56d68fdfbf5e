// An invented market, seven years deep, in which any day can be computed without the days before.
#pragma once

#include "standin/market/instruments.h"
#include "standin/market/minute_source.h"
#include "standin/market/noise.h"

namespace morvane::standin {

// Daily opens follow a random walk that is pinned near the typical price every few years and
// filled in by halving. The minutes of a day wander from its open to the next one, faster in the
// symbol's own sessions and after the day's "news".
class SyntheticMinutes : public MinuteSource {
public:
    SyntheticMinutes(Instrument instrument, bool closed_weekends);

    Days days(BrokerSeconds now) const override;
    std::vector<BrokerBar> minutes_of(BrokerSeconds day_start) const override;

private:
    double _opening_price(std::int64_t trading_day) const;
    double _turbulence(std::int64_t trading_day) const;

    Instrument _instrument;
    bool _closed_weekends;
    Noise _noise;
};

} // namespace morvane::standin
