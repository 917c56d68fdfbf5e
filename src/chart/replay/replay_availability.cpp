/*
 * Works on one merged list of bar times per chart. `check` settles the horizon, `_local_times`
 * joins the chart's own times with those in the store, and `replay_failure_reason` turns the list
 * into a reason or an empty text. The first and last entries of a list stand for its oldest and
 * newest bar, so the times must be ascending. The replay is ready when no chart gave a reason.
 */
#include "chart/replay/replay_availability.h"

#include "data/storage/candle_repository.h"

#include <algorithm>

namespace morvane {

QString replay_failure_reason(const std::vector<EpochSeconds>& times, EpochSeconds start,
                              EpochSeconds horizon, int bar_seconds) {
    if (times.empty())
        return NO_LOCAL_CANDLES;
    const EpochSeconds s = std::max(1, bar_seconds);
    const EpochSeconds h = horizon > 0 ? horizon : start;
    // The first bar may be up to one bar late: with 300-second bars and a start of 10000, a first
    // bar at 10300 passes and one at 10301 does not.
    if (times.front() > start + s)
        return MISSING_START_CANDLE;
    if (h > start) {
        // With 300-second bars the window is 600 seconds, and it is 60 for bars of 30 seconds or
        // less. For a start of 10000 and a horizon of 50000, some bar must lie in 10000 to 10600
        // and the last one at 49400 or later. Gaps in between are not looked at.
        const EpochSeconds w = std::max<EpochSeconds>(2 * s, 60);
        const bool near_start = std::ranges::any_of(
            times, [&](EpochSeconds t) { return t >= start && t <= start + w; });
        if (!near_start || times.back() < h - w)
            return MISSING_AFTER_START;
    }
    return {};
}

EpochSeconds
ReplayAvailabilityChecker::resolve_horizon(const std::vector<ReplayParticipant>& participants,
                                           EpochSeconds start) const {
    EpochSeconds horizon = std::max<EpochSeconds>(0, start);
    for (const ReplayParticipant& p : participants) {
        EpochSeconds latest = p.local_timestamps.empty() ? 0 : p.local_timestamps.back();
        if (_store) {
            // Both layers must hold a value, or else the chart's own last time stands.
            if (auto stored = _store->get_last_bar_time({p.symbol_key(), p.timeframe});
                stored && *stored)
                latest = std::max(latest, **stored);
        }
        horizon = std::max(horizon, latest);
    }
    return horizon;
}

std::vector<EpochSeconds> ReplayAvailabilityChecker::_local_times(const ReplayParticipant& p,
                                                                  EpochSeconds start,
                                                                  EpochSeconds horizon) const {
    const EpochSeconds s = p.bar_seconds();
    // Three bars of margin on the early side let a bar that opened shortly before the start count
    // as the start candle.
    const EpochSeconds left = start - 3 * s;
    std::vector<EpochSeconds> times;
    for (EpochSeconds t : p.local_timestamps)
        if (t > 0 && t >= left)
            times.push_back(t);
    if (_store) {
        // A failed read counts as no data.
        if (auto stored = _store->get_bar_times_range({p.symbol_key(), p.timeframe}, left,
                                                      std::max(horizon, start) + 3 * s))
            times.insert(times.end(), stored->begin(), stored->end());
    }
    return clean_times(std::move(times));
}

ReplayAvailabilityResult
ReplayAvailabilityChecker::check(const std::vector<ReplayParticipant>& participants,
                                 EpochSeconds start, EpochSeconds horizon) const {
    start = std::max<EpochSeconds>(0, start);
    if (horizon <= 0)
        horizon = resolve_horizon(participants, start);
    ReplayAvailabilityResult result;
    result.horizon_time = horizon;
    for (const ReplayParticipant& p : participants) {
        const std::vector<EpochSeconds> times = _local_times(p, start, horizon);
        const EpochSeconds first = times.empty() ? 0 : times.front();
        const EpochSeconds last = times.empty() ? 0 : times.back();
        // The latest of the first times: charts that begin at 100 and 400 give 400. A chart
        // without bars has no say here but fails below.
        if (first > 0)
            result.earliest_common_start = std::max(result.earliest_common_start, first);
        const QString reason = replay_failure_reason(times, start, horizon, p.bar_seconds());
        if (!reason.isEmpty())
            result.failures.push_back({p, reason, start, horizon, first, last});
    }
    result.ready = result.failures.empty();
    return result;
}

} // namespace morvane
