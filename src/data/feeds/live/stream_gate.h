// Knows which pairs the charts show, and which of those are ready for their live tails.
#pragma once

#include "data/feeds/chart_feed.h"

#include <optional>
#include <set>

namespace morvane {

class StreamGate {
public:
    // A chart that is new or shows another pair is not ready, unless that pair is. A pair that no
    // chart shows any longer must be made ready again.
    void set_targets(const LiveChartTargets& targets);

    void mark_pending(const PairKey& pair);
    void mark_pending(int chart_id);
    void mark_ready(const PairKey& pair);
    // The chart's pair; nothing, and no effect, when the chart is no target.
    std::optional<PairKey> mark_ready(int chart_id);

    // Those that are ready themselves or through one of their charts.
    std::set<PairKey> ready_pairs() const;
    std::set<PairKey> target_pairs() const;

private:
    struct Chart {
        PairKey pair;
        bool ready = false;
    };

    void _mark_charts(const PairKey& pair, bool ready);

    std::map<int, Chart> _charts;
    std::set<PairKey> _marked_pairs;
};

} // namespace morvane
