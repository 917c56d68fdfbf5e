/*
 * Judges by clock whether a bar's period is long over, and parts a series with a test the caller
 * passes in. bar_is_mature takes the first evidence it has: a newer cached broker bar, then broker
 * time, then wall time.
 */
#include "data/loading/rules/maturity_policy.h"

namespace morvane {

bool is_mature_at(EpochSeconds open_time, int timeframe_seconds, EpochSeconds now) {
    // A 60-second bar opened at 600 is mature from 720 on. An unknown clock, 0, gives false.
    return open_time > 0 && open_time <= now - 2 * EpochSeconds{timeframe_seconds};
}

bool bar_is_mature(const CandlePayload& bar, int timeframe_seconds, const MaturityClocks& clocks) {
    if (bar.time <= 0)
        return false;
    if (bar.broker_open_ts > 0 && bar.broker_open_ts < clocks.newest_cached_broker_open)
        return true;
    if (bar.broker_open_ts > 0 && clocks.broker_now > 0)
        return is_mature_at(bar.broker_open_ts, timeframe_seconds, clocks.broker_now);
    return is_mature_at(bar.time, timeframe_seconds, clocks.wall_now);
}

MaturitySplit split_mature_unconfirmed(const Bars& bars,
                                       const std::function<bool(const CandlePayload&)>& is_mature) {
    MaturitySplit split;
    for (const CandlePayload& bar : bars)
        (!bar.is_confirmed() && is_mature(bar) ? split.dirty : split.clean).push_back(bar);
    return split;
}

} // namespace morvane
