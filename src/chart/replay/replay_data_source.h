// The bars that each chart of a replay shows, prepared from the store and from what the chart
// holds, and grown ahead of the cursor.
#pragma once

#include "chart/replay/replay_records.h"

namespace morvane {

class CandleRepository;

struct ReplayBarCounts {
    int context = 300;
    int forward = 900;
    int prefetch = 120;
};

// From the chart's default visible bars and right margin.
ReplayBarCounts replay_bar_counts(int visible_bars, int right_margin_bars);

// Rows with a positive time, one per time (the later row wins), ascending.
Bars normalized_rows(Bars rows);

class ReplayDataSource {
public:
    explicit ReplayDataSource(CandleRepository* store) : _store(store) {}

    ReplayPreparedSession prepare_session(const std::vector<ReplayParticipant>& participants,
                                          EpochSeconds start, EpochSeconds horizon);
    ReplayParticipant participant_with_timeline(const ReplayParticipant& participant) const;
    // The same dataset when nothing was added, a new one when it grew, none without one.
    ReplayDatasetPtr ensure_cursor(int panel_idx, EpochSeconds cursor);
    ReplayDatasetPtr dataset(int panel_idx) const;
    void reset() { _datasets.clear(); }

private:
    ReplayDatasetPtr _prepare(const ReplayParticipant& p, EpochSeconds start,
                              EpochSeconds horizon) const;
    Bars _store_range(const ReplayParticipant& p, EpochSeconds from, EpochSeconds to) const;

    CandleRepository* _store;
    std::map<int, ReplayDatasetPtr> _datasets;
};

} // namespace morvane
