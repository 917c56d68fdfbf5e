/*
 * Works out a bar's UTC offset from its two open times or, without a broker time, from its offset
 * in minutes.
 */
#include "data/market/utc_offset.h"

#include <cstdlib>

namespace morvane {
namespace {

constexpr EpochSeconds MAX_UTC_OFFSET = SECONDS_PER_WEEK;

} // namespace

std::optional<int> plausible_offset(std::optional<std::int64_t> seconds) {
    if (!seconds || std::abs(*seconds) > MAX_UTC_OFFSET)
        return std::nullopt;
    return static_cast<int>(*seconds);
}

std::optional<int> utc_offset_of(const CandlePayload& bar) {
    // A broker time decides alone: if its difference is implausible, the minutes are not tried.
    if (bar.broker_open_ts > 0)
        return plausible_offset(bar.broker_open_ts - bar.time);
    if (bar.broker_offset_minutes)
        return plausible_offset(*bar.broker_offset_minutes * SECONDS_PER_MINUTE);
    return std::nullopt;
}

} // namespace morvane
