// Whether every chart of a replay has local bars at the start and from there up to the horizon,
// the newest bar that any chart knows of. It fetches nothing.
#pragma once

#include "chart/replay/replay_records.h"

namespace morvane {

class CandleRepository;

inline const QString NO_LOCAL_CANDLES = "no local candles are available for replay";
inline const QString MISSING_START_CANDLE = "missing start candle";
inline const QString MISSING_AFTER_START = "missing candles after start";

// The reason that a chart with these bar times cannot replay, or an empty text.
QString replay_failure_reason(const std::vector<EpochSeconds>& times, EpochSeconds start,
                              EpochSeconds horizon, int bar_seconds);

class ReplayAvailabilityChecker {
public:
    // Without a store only the charts' own bars count.
    explicit ReplayAvailabilityChecker(CandleRepository* store) : _store(store) {}

    EpochSeconds resolve_horizon(const std::vector<ReplayParticipant>& participants,
                                 EpochSeconds start) const;
    // A horizon of 0 is resolved.
    ReplayAvailabilityResult check(const std::vector<ReplayParticipant>& participants,
                                   EpochSeconds start, EpochSeconds horizon = 0) const;

private:
    std::vector<EpochSeconds> _local_times(const ReplayParticipant& p, EpochSeconds start,
                                           EpochSeconds horizon) const;

    CandleRepository* _store;
};

} // namespace morvane
