#include "chart/replay/replay_data_source.h"

#include "data/storage/candle_repository.h"

#include <algorithm>

namespace morvane {
namespace {

ReplayBarCounts counts_for(const ReplayParticipant& p) {
    ReplayChart* chart = p.view.get();
    return chart ? replay_bar_counts(chart->default_visible_candles(),
                                     chart->default_right_margin_bars())
                 : replay_bar_counts(0, 20);
}

// The chart's own bars at its known times inside [from, to].
Bars view_rows(const ReplayParticipant& p, EpochSeconds from, EpochSeconds to) {
    Bars rows;
    ReplayChart* chart = p.view.get();
    if (!chart)
        return rows;
    for (EpochSeconds t : p.local_timestamps) {
        if (t < from || t > to)
            continue;
        if (auto row = chart->replay_candle_payload_for_time(t); row && row->time == t)
            rows.push_back(*row);
    }
    return normalized_rows(std::move(rows));
}

ReplayDatasetPtr dataset_from_rows(const ReplayParticipant& p, Bars rows,
                                   std::vector<EpochSeconds> timeline, EpochSeconds start,
                                   EpochSeconds horizon, EpochSeconds loaded_from,
                                   EpochSeconds loaded_until) {
    auto dataset = std::make_shared<ReplayPreparedDataset>();
    dataset->participant = p;
    dataset->bars = normalized_rows(std::move(rows));
    if (timeline.empty())
        for (const CandlePayload& bar : dataset->bars)
            if (bar.time >= start)
                timeline.push_back(bar.time);
    dataset->timeline = clean_times(std::move(timeline));
    const EpochSeconds newest = dataset->bars.empty() ? loaded_until : dataset->bars.back().time;
    dataset->start_time = start;
    dataset->horizon_time = horizon;
    dataset->loaded_from = loaded_from;
    dataset->has_more = horizon > std::max(loaded_until, newest);
    dataset->loaded_until = std::max(loaded_until, newest);
    return dataset;
}

void append(Bars& to, const Bars& rows) {
    to.insert(to.end(), rows.begin(), rows.end());
}

} // namespace

ReplayBarCounts replay_bar_counts(int visible_bars, int right_margin_bars) {
    const int v = std::max(0, visible_bars);
    const int m = std::max(0, right_margin_bars);
    return {std::max(300, std::min(1200, v + m + 120)),
            std::max(900, std::min(3000, 3 * v + m + 300)), std::max(120, std::min(600, v + 80))};
}

Bars normalized_rows(Bars rows) {
    std::erase_if(rows, [](const CandlePayload& row) { return row.time <= 0; });
    // Stable, so that of two rows with one time the later one is last.
    std::ranges::stable_sort(rows, {}, &CandlePayload::time);
    Bars unique;
    unique.reserve(rows.size());
    for (CandlePayload& row : rows) {
        if (!unique.empty() && unique.back().time == row.time)
            unique.back() = std::move(row);
        else
            unique.push_back(std::move(row));
    }
    return unique;
}

Bars ReplayDataSource::_store_range(const ReplayParticipant& p, EpochSeconds from,
                                    EpochSeconds to) const {
    if (!_store || to <= from)
        return {};
    auto rows = _store->get_bars_range({p.symbol_key(), p.timeframe}, from, to);
    return rows ? normalized_rows(std::move(*rows)) : Bars{};
}

ReplayDatasetPtr ReplayDataSource::_prepare(const ReplayParticipant& p, EpochSeconds start,
                                            EpochSeconds horizon) const {
    const ReplayBarCounts counts = counts_for(p);
    const EpochSeconds t = p.bar_seconds();
    const EpochSeconds s = start;
    const EpochSeconds h = std::max(s, horizon > 0 ? horizon : s);
    const EpochSeconds left = std::max<EpochSeconds>(0, s - t * counts.context);
    EpochSeconds right = std::min(h, s + t * counts.forward);
    if (right <= s)
        right = h;

    // The timeline reads only the times; the bars between are read in steps as the cursor moves.
    Bars timeline_rows = _store_range(p, s, h);
    append(timeline_rows, view_rows(p, s, h));
    std::vector<EpochSeconds> timeline;
    for (const CandlePayload& row : normalized_rows(std::move(timeline_rows)))
        timeline.push_back(row.time);
    if (timeline.empty())
        for (EpochSeconds time : p.local_timestamps)
            if (time >= s)
                timeline.push_back(time);

    Bars context;
    if (_store) {
        if (auto page = _store->get_bars_before_page({p.symbol_key(), p.timeframe}, s,
                                                     std::max(1, counts.context)))
            context = normalized_rows(std::move(page->bars));
    }
    Bars rows = std::move(context);
    append(rows, view_rows(p, left, right));
    append(rows, _store_range(p, left, right));
    return dataset_from_rows(p, std::move(rows), std::move(timeline), s, h, left, right);
}

ReplayPreparedSession
ReplayDataSource::prepare_session(const std::vector<ReplayParticipant>& participants,
                                  EpochSeconds start, EpochSeconds horizon) {
    _datasets.clear();
    for (const ReplayParticipant& p : participants)
        _datasets[p.panel_idx] = _prepare(p, start, horizon);
    return {_datasets};
}

ReplayParticipant ReplayDataSource::participant_with_timeline(const ReplayParticipant& p) const {
    const ReplayDatasetPtr dataset = this->dataset(p.panel_idx);
    if (!dataset)
        return p;
    ReplayParticipant copy = p;
    copy.local_timestamps =
        clean_times(dataset->timeline.empty() ? dataset->timestamps() : dataset->timeline);
    return copy;
}

ReplayDatasetPtr ReplayDataSource::dataset(int panel_idx) const {
    const auto found = _datasets.find(panel_idx);
    return found == _datasets.end() ? nullptr : found->second;
}

ReplayDatasetPtr ReplayDataSource::ensure_cursor(int panel_idx, EpochSeconds cursor) {
    const ReplayDatasetPtr current = dataset(panel_idx);
    if (!current || !current->has_more || cursor <= 0)
        return current;
    const ReplayParticipant& p = current->participant;
    const ReplayBarCounts counts = counts_for(p);
    const EpochSeconds t = p.bar_seconds();
    if (cursor < current->loaded_until - t * counts.prefetch)
        return current;
    const EpochSeconds horizon = current->horizon_time > 0 ? current->horizon_time : cursor;
    const EpochSeconds next_right = std::min(
        std::max(horizon, cursor), std::max(current->loaded_until, cursor) + t * counts.forward);
    if (next_right <= current->loaded_until)
        return current;
    Bars grown = _store_range(p, current->loaded_from, next_right);
    if (grown.empty())
        return current;
    // The bars already shown stay, context and chart bars included; the store wins on equal times.
    Bars rows = current->bars;
    append(rows, grown);
    ReplayDatasetPtr next =
        dataset_from_rows(p, std::move(rows), current->timeline, current->start_time,
                          current->horizon_time, current->loaded_from, next_right);
    _datasets[panel_idx] = next;
    return next;
}

} // namespace morvane
