// The one clock of a replay session, which walks the bar times of the chart with the shortest
// timeframe, and the bar in progress of the longer charts, built from that timeframe's bars.
#pragma once

#include "chart/replay/replay_records.h"
#include "chart/series/candle.h"

namespace morvane {

struct BaseTimeframe {
    QString code = "M1";
    int seconds = 60;
};

// The fewest seconds, 0 counting as 60; the lowest panel among equals. M1 without participants.
BaseTimeframe lowest_timeframe(const std::vector<ReplayParticipant>& participants);
const ReplayParticipant* base_participant(const std::vector<ReplayParticipant>& participants);

class ReplayClock {
public:
    ReplayClock() = default;
    ReplayClock(std::vector<EpochSeconds> timeline, std::size_t index);

    static ReplayClock from_participants(const std::vector<ReplayParticipant>& participants,
                                         EpochSeconds start, EpochSeconds horizon);

    const std::vector<EpochSeconds>& timeline() const { return _timeline; }
    std::size_t index() const { return _index; }
    bool empty() const { return _timeline.empty(); }
    EpochSeconds current_time() const;
    bool step_forward();
    bool step_back();

private:
    std::vector<EpochSeconds> _timeline;
    std::size_t _index = 0;
};

// The part of the target bar that has happened by the cursor, or none. `base_rows` need not be
// sorted.
std::optional<CandlePayload> build_partial_candle(const CandlePayload& target, BarSpan base_rows,
                                                  EpochSeconds cursor, int target_seconds);

// The base-timeframe bars of one chart, sorted, to build its partial candles from. Keeps only
// their times, prices and volumes: months of minutes then go in one piece when the session ends.
class IntrabarSeries {
public:
    static IntrabarSeries from_rows(Bars rows);

    bool empty() const { return _rows.empty(); }
    // Finds the bar's rows by two binary searches.
    std::optional<CandlePayload> partial_candle(const CandlePayload& target, EpochSeconds cursor,
                                                int target_seconds) const;

private:
    Candles _rows;
};

} // namespace morvane
