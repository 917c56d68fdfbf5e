// The bars that each chart of a replay shows, prepared from the store and from what the chart
// holds, and grown ahead of the cursor.
#pragma once

#include "chart/replay/replay_records.h"
#include "data/market/pair_key.h"

#include <optional>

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

// What one chart's first dataset is made of: what the chart holds, taken on the GUI thread, and
// the ranges to read from the store, which may be read on any thread.
struct ReplayDatasetRequest {
    // Without its chart and panel, which the reader must not touch, and with its collected times
    // only where the chart holds none of the timeline.
    ReplayParticipant participant;
    EpochSeconds start = 0;
    EpochSeconds horizon = 0;
    EpochSeconds left = 0;
    EpochSeconds right = 0;
    int context_bars = 300;
    std::vector<EpochSeconds> timeline_times; // the chart's, from the start to the horizon
    Bars window_rows;                         // the chart's, from left to right
};

// The bars that take a dataset further ahead of the cursor.
struct ReplayDatasetGrowth {
    int panel_idx = 0;
    PairKey pair;
    EpochSeconds from = 0;
    EpochSeconds to = 0;
    // The dataset's loaded end when this was decided: a dataset grown meanwhile is not grown again.
    EpochSeconds loaded_until = 0;
};

ReplayParticipant detached_participant(const ReplayParticipant& participant);
// Likewise, with only the times from `from` on.
ReplayParticipant detached_participant(const ReplayParticipant& participant, EpochSeconds from);

class ReplayDataSource {
public:
    explicit ReplayDataSource(CandleRepository* store) : _store(store) {}

    ReplayPreparedSession prepare_session(const std::vector<ReplayParticipant>& participants,
                                          EpochSeconds start, EpochSeconds horizon);
    // The three steps of `prepare_session`, for a session that reads elsewhere: the request on
    // the GUI thread, the reading anywhere, the adoption back on the GUI thread.
    static ReplayDatasetRequest request_for(const ReplayParticipant& participant,
                                            EpochSeconds start, EpochSeconds horizon);
    static ReplayPreparedDataset prepare(CandleRepository* store,
                                         const ReplayDatasetRequest& request);
    ReplayDatasetPtr adopt(const ReplayParticipant& participant, ReplayPreparedDataset dataset);
    // The times that the dataset's chart replays by. Long for a chart of months of minutes, so
    // made where the dataset is read.
    static std::vector<EpochSeconds> timeline_of(const ReplayPreparedDataset& dataset);
    // The same dataset when nothing was read, a new one when it was, none without one.
    ReplayDatasetPtr ensure_cursor(int panel_idx, EpochSeconds cursor);
    // The three steps of `ensure_cursor`, likewise. `grow` answers the panel's dataset, grown
    // when it has loaded no further since the growth was decided; a read that brought nothing
    // still moves its loaded end, so that it is not read again.
    std::optional<ReplayDatasetGrowth> growth_for(int panel_idx, EpochSeconds cursor) const;
    static Bars read_growth(CandleRepository* store, const ReplayDatasetGrowth& growth);
    ReplayDatasetPtr grow(const ReplayDatasetGrowth& growth, Bars rows);
    // `grow` in two steps: the dataset grown by the rows, on any thread, then taken for the panel
    // unless its dataset is no longer `current`.
    static ReplayDatasetPtr grown(const ReplayDatasetPtr& current,
                                  const ReplayDatasetGrowth& growth, Bars rows);
    bool adopt_grown(int panel_idx, const ReplayDatasetPtr& current, const ReplayDatasetPtr& next);
    ReplayDatasetPtr dataset(int panel_idx) const;
    void reset() { _datasets.clear(); }

    CandleRepository* store() const { return _store; }

private:
    CandleRepository* _store;
    std::map<int, ReplayDatasetPtr> _datasets;
};

} // namespace morvane
