/*
 * Keeps one entry per chart, holding its pair and a ready flag, beside a set of pairs marked ready
 * as a whole. set_targets rebuilds the entries and carries readiness over from the old ones. The
 * mark functions then change either a single chart or a pair with all its charts, and ready_pairs
 * merges both sources.
 */
#include "data/feeds/live/stream_gate.h"

#include <utility>

namespace morvane {

void StreamGate::set_targets(const LiveChartTargets& targets) {
    const std::map<int, Chart> before = std::exchange(_charts, {});
    for (const auto& [chart_id, pair] : targets) {
        if (!pair.is_valid())
            continue;
        const auto known = before.find(chart_id);
        // A ready chart that moves to another pair loses its own flag, and starts ready only if
        // the new pair itself is marked.
        const bool stays_ready =
            known != before.end() && known->second.pair == pair && known->second.ready;
        _charts[chart_id] = {pair, stays_ready || _marked_pairs.contains(pair)};
    }

    // Taken after the rebuild, so a pair that merely moved from one chart to another keeps its
    // mark.
    const std::set<PairKey> shown = target_pairs();
    for (const auto& [chart_id, chart] : before) {
        if (!shown.contains(chart.pair))
            _marked_pairs.erase(chart.pair);
    }
}

void StreamGate::mark_pending(const PairKey& pair) {
    _marked_pairs.erase(pair);
    _mark_charts(pair, false);
}

void StreamGate::mark_pending(int chart_id) {
    if (const auto chart = _charts.find(chart_id); chart != _charts.end())
        chart->second.ready = false;
}

void StreamGate::mark_ready(const PairKey& pair) {
    _marked_pairs.insert(pair);
    _mark_charts(pair, true);
}

std::optional<PairKey> StreamGate::mark_ready(int chart_id) {
    const auto chart = _charts.find(chart_id);
    if (chart == _charts.end())
        return std::nullopt;
    chart->second.ready = true;
    return chart->second.pair;
}

std::set<PairKey> StreamGate::ready_pairs() const {
    // A pair readied through a single chart is not in the marked set, hence the second source.
    std::set<PairKey> pairs = _marked_pairs;
    for (const auto& [chart_id, chart] : _charts) {
        if (chart.ready)
            pairs.insert(chart.pair);
    }
    return pairs;
}

std::set<PairKey> StreamGate::target_pairs() const {
    std::set<PairKey> pairs;
    for (const auto& [chart_id, chart] : _charts)
        pairs.insert(chart.pair);
    return pairs;
}

void StreamGate::_mark_charts(const PairKey& pair, bool ready) {
    for (auto& [chart_id, chart] : _charts) {
        if (chart.pair == pair)
            chart.ready = ready;
    }
}

} // namespace morvane
