/*
 * Builds and holds, for each panel of a replay, an immutable dataset of bars with the timeline to
 * replay them by. A first dataset passes through `request_for`, which reads the chart, then
 * `prepare`, which merges the store's bars with those in the request, then `adopt`, which files it
 * under its panel. When the cursor nears the loaded end, `growth_for` picks the next stretch,
 * `read_growth` reads it, and `grown` and `adopt_grown` put a new dataset in the old one's place.
 * The panel map is the only state these steps change. The merging relies on bars in ascending
 * order of time.
 */
#include "chart/replay/replay_data_source.h"

#include "data/storage/candle_repository.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace morvane {
namespace {

// Reads the live chart, so it belongs on the GUI thread. Without a chart, 0 visible bars and a
// margin of 20 fall to the lower limits: 300, 900 and 120.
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
    const std::vector<EpochSeconds>& known = p.local_timestamps;
    // The binary search needs the known times in ascending order.
    for (auto t = std::ranges::lower_bound(known, from); t != known.end() && *t <= to; ++t) {
        // A row that the chart answers with another time than the one asked for is left out.
        if (auto row = chart->replay_candle_payload_for_time(*t); row && row->time == *t)
            rows.push_back(*row);
    }
    return normalized_rows(std::move(rows));
}

// The times of the chart's bars inside [from, to] at its known times. Only the times: a timeline
// spans months of minutes, and the chart hands them over at once rather than bar by bar.
std::vector<EpochSeconds> view_times(const ReplayParticipant& p, EpochSeconds from,
                                     EpochSeconds to) {
    std::vector<EpochSeconds> times;
    ReplayChart* chart = p.view.get();
    // With `to` before `from`, the lower bound below could lie past the upper one, which is no
    // valid range.
    if (!chart || to < from)
        return times;
    const std::vector<EpochSeconds> held = chart->replay_times_between(from, to);
    const std::vector<EpochSeconds>& known = p.local_timestamps;
    // Both lists must be ascending for the intersection; a time that only one of them has is
    // dropped.
    std::ranges::set_intersection(std::ranges::lower_bound(known, from),
                                  std::ranges::upper_bound(known, to), held.begin(), held.end(),
                                  std::back_inserter(times));
    return times;
}

// From bars as `normalized_rows` gives them.
ReplayPreparedDataset dataset_from_bars(const ReplayParticipant& p, Bars bars,
                                        std::vector<EpochSeconds> timeline, EpochSeconds start,
                                        EpochSeconds horizon, EpochSeconds loaded_from,
                                        EpochSeconds loaded_until) {
    ReplayPreparedDataset dataset;
    dataset.participant = p;
    dataset.bars = std::move(bars);
    // Without a timeline the replay goes by the bars themselves, less the context before the
    // start.
    if (timeline.empty())
        for (const CandlePayload& bar : dataset.bars)
            if (bar.time >= start)
                timeline.push_back(bar.time);
    dataset.timeline = clean_times(std::move(timeline));
    // The last bar is the newest only because the bars arrive ordered.
    const EpochSeconds newest = dataset.bars.empty() ? loaded_until : dataset.bars.back().time;
    dataset.start_time = start;
    dataset.horizon_time = horizon;
    dataset.loaded_from = loaded_from;
    // A bar past the requested end moves the loaded end with it: asked up to 9000 with a last bar
    // at 9500, the dataset is loaded until 9500, and a horizon of 10000 still leaves more to read.
    dataset.has_more = horizon > std::max(loaded_until, newest);
    dataset.loaded_until = std::max(loaded_until, newest);
    return dataset;
}

ReplayPreparedDataset dataset_from_rows(const ReplayParticipant& p, Bars rows,
                                        std::vector<EpochSeconds> timeline, EpochSeconds start,
                                        EpochSeconds horizon, EpochSeconds loaded_from,
                                        EpochSeconds loaded_until) {
    return dataset_from_bars(p, normalized_rows(std::move(rows)), std::move(timeline), start,
                             horizon, loaded_from, loaded_until);
}

// No store, an empty range and a failed read all come back as no bars.
Bars store_range(CandleRepository* store, const PairKey& pair, EpochSeconds from, EpochSeconds to) {
    if (!store || to <= from)
        return {};
    auto rows = store->get_bars_range(pair, from, to);
    return rows ? normalized_rows(std::move(*rows)) : Bars{};
}

void append(Bars& to, const Bars& rows) {
    to.insert(to.end(), rows.begin(), rows.end());
}

} // namespace

// Each count is held between a floor and a ceiling. With 200 visible bars and a margin of 20,
// context is 200 + 20 + 120 = 340, forward is 600 + 20 + 300 = 920 and prefetch is 200 + 80 = 280.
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
        // Equal times are neighbours after the sort, so comparing with the last kept row is
        // enough. Callers set precedence by the order in which they append.
        if (!unique.empty() && unique.back().time == row.time)
            unique.back() = std::move(row);
        else
            unique.push_back(std::move(row));
    }
    return unique;
}

ReplayParticipant detached_participant(const ReplayParticipant& participant) {
    ReplayParticipant copy = participant;
    copy.view = {};
    copy.panel = {};
    return copy;
}

ReplayParticipant detached_participant(const ReplayParticipant& participant, EpochSeconds from) {
    ReplayParticipant copy = participant.untimed();
    copy.view = {};
    copy.panel = {};
    const std::vector<EpochSeconds>& times = participant.local_timestamps;
    copy.local_timestamps.assign(std::ranges::lower_bound(times, from), times.end());
    return copy;
}

ReplayDatasetRequest ReplayDataSource::request_for(const ReplayParticipant& p, EpochSeconds start,
                                                   EpochSeconds horizon) {
    const ReplayBarCounts counts = counts_for(p);
    const EpochSeconds t = p.bar_seconds();
    ReplayDatasetRequest request;
    request.start = start;
    // A horizon of zero, or one before the start, becomes the start itself.
    request.horizon = std::max(start, horizon > 0 ? horizon : start);
    // With bars of 60 seconds, a start of 1,000,000 and the counts 340 and 920, the window runs
    // from 979,600 to at most 1,055,200, or to the horizon if that comes first.
    request.left = std::max<EpochSeconds>(0, start - t * counts.context);
    request.right = std::min(request.horizon, start + t * counts.forward);
    if (request.right <= start)
        request.right = request.horizon;
    request.context_bars = counts.context;
    // The timeline reaches the horizon, while the rows below stop at the right edge; later bars
    // come through growth.
    request.timeline_times = view_times(p, start, request.horizon);
    request.window_rows = view_rows(p, request.left, request.right);
    // The collected times stand in for a timeline only where the chart no longer holds its own,
    // and only from the start: months of them are not copied for nothing.
    request.participant = detached_participant(
        p, request.timeline_times.empty() ? start : std::numeric_limits<EpochSeconds>::max());
    return request;
}

// Takes what it needs of the chart from the request, so it can run away from the GUI thread.
ReplayPreparedDataset ReplayDataSource::prepare(CandleRepository* store,
                                                const ReplayDatasetRequest& request) {
    const ReplayParticipant& p = request.participant;
    const PairKey pair{p.symbol_key(), p.timeframe};
    const EpochSeconds s = request.start;
    const EpochSeconds h = request.horizon;

    // The timeline reads only the times; the bars between are read in steps as the cursor moves.
    std::vector<EpochSeconds> timeline;
    if (store && h > s)
        if (auto times = store->get_bar_times_range(pair, s, h))
            timeline = std::move(*times);
    // Times that only the chart holds join those of the store.
    timeline.insert(timeline.end(), request.timeline_times.begin(), request.timeline_times.end());
    timeline = clean_times(std::move(timeline));
    // The collected times are the next resort; if they are empty too, `dataset_from_bars` takes
    // the times of the bars.
    if (timeline.empty())
        for (EpochSeconds time : p.local_timestamps)
            if (time >= s)
                timeline.push_back(time);

    Bars rows;
    if (store) {
        // This page is counted in bars while `left` is a span of time, so context can reach back
        // across stretches without bars.
        if (auto page = store->get_bars_before_page(pair, s, std::max(1, request.context_bars)))
            rows = normalized_rows(std::move(page->bars));
    }
    // The order decides between rows of one time: the chart's replace those of the page, and the
    // store's window, appended last, replaces both.
    append(rows, request.window_rows);
    append(rows, store_range(store, pair, request.left, request.right));
    return dataset_from_rows(p, std::move(rows), std::move(timeline), s, h, request.left,
                             request.right);
}

ReplayDatasetPtr ReplayDataSource::adopt(const ReplayParticipant& participant,
                                         ReplayPreparedDataset dataset) {
    // `prepare` worked with a detached participant; the live one is put back because `growth_for`
    // asks its chart for the counts.
    dataset.participant = participant;
    auto adopted = std::make_shared<const ReplayPreparedDataset>(std::move(dataset));
    _datasets[participant.panel_idx] = adopted;
    return adopted;
}

ReplayPreparedSession
ReplayDataSource::prepare_session(const std::vector<ReplayParticipant>& participants,
                                  EpochSeconds start, EpochSeconds horizon) {
    // Panels of an earlier session must not linger beside the new ones.
    _datasets.clear();
    for (const ReplayParticipant& p : participants)
        adopt(p, prepare(_store, request_for(p, start, horizon)));
    return {_datasets};
}

std::vector<EpochSeconds> ReplayDataSource::timeline_of(const ReplayPreparedDataset& dataset) {
    return clean_times(dataset.timeline.empty() ? dataset.timestamps() : dataset.timeline);
}

ReplayDatasetPtr ReplayDataSource::dataset(int panel_idx) const {
    const auto found = _datasets.find(panel_idx);
    return found == _datasets.end() ? nullptr : found->second;
}

std::optional<ReplayDatasetGrowth> ReplayDataSource::growth_for(int panel_idx,
                                                                EpochSeconds cursor) const {
    const ReplayDatasetPtr current = dataset(panel_idx);
    if (!current || !current->has_more || cursor <= 0)
        return std::nullopt;
    const ReplayParticipant& p = current->participant;
    const ReplayBarCounts counts = counts_for(p);
    const EpochSeconds t = p.bar_seconds();
    // Growth waits until the cursor is within the prefetch distance: at 60 seconds a bar and 280
    // bars, 16,800 seconds before the loaded end.
    if (cursor < current->loaded_until - t * counts.prefetch)
        return std::nullopt;
    const EpochSeconds horizon = current->horizon_time > 0 ? current->horizon_time : cursor;
    // One forward step past the loaded end or the cursor, whichever is later, but not past the
    // horizon unless the cursor is already beyond it.
    const EpochSeconds next_right = std::min(
        std::max(horizon, cursor), std::max(current->loaded_until, cursor) + t * counts.forward);
    if (next_right <= current->loaded_until)
        return std::nullopt;
    // Only the stretch ahead is read, from the newest bar held: that one may have been in
    // progress when it was read, and what lies before it has been read already.
    EpochSeconds from = current->loaded_from;
    // Older context bars may lie before `loaded_from`, so the newest bar held cannot pull the read
    // back past it.
    if (!current->bars.empty())
        from = std::max(from, std::min(current->bars.back().time, current->loaded_until));
    return ReplayDatasetGrowth{
        panel_idx, {p.symbol_key(), p.timeframe}, from, next_right, current->loaded_until};
}

Bars ReplayDataSource::read_growth(CandleRepository* store, const ReplayDatasetGrowth& growth) {
    return store_range(store, growth.pair, growth.from, growth.to);
}

ReplayDatasetPtr ReplayDataSource::grow(const ReplayDatasetGrowth& growth, Bars rows) {
    const ReplayDatasetPtr current = dataset(growth.panel_idx);
    const ReplayDatasetPtr next = grown(current, growth, std::move(rows));
    adopt_grown(growth.panel_idx, current, next);
    // Answers from the map, since the new dataset may not have been adopted.
    return dataset(growth.panel_idx);
}

ReplayDatasetPtr ReplayDataSource::grown(const ReplayDatasetPtr& current,
                                         const ReplayDatasetGrowth& growth, Bars rows) {
    // The loaded end serves as a version mark: rows read for another state of the dataset are
    // dropped.
    if (!current || current->loaded_until != growth.loaded_until)
        return current;
    if (rows.empty()) {
        ReplayPreparedDataset read = *current;
        read.loaded_until = std::max(current->loaded_until, growth.to);
        read.has_more = read.horizon_time > read.loaded_until;
        // Tells how many leading bars are unchanged from the previous dataset, here all of them.
        read.kept_bars = read.bars.size();
        return std::make_shared<const ReplayPreparedDataset>(std::move(read));
    }
    // The bars already shown stay, context and chart bars included; the store wins on equal times.
    // Both lists are ordered, so the bars before the stretch are kept as they are and only those
    // from its first bar on are merged.
    rows = normalized_rows(std::move(rows));
    const auto kept = rows.empty() ? current->bars.end()
                                   : std::ranges::lower_bound(current->bars, rows.front().time, {},
                                                              &CandlePayload::time);
    Bars all;
    all.reserve(current->bars.size() + rows.size());
    all.insert(all.end(), current->bars.begin(), kept);
    // On equal times the union takes the element of its first list, so `rows` must come first.
    // Held bars at 60, 120 and 180 with rows at 180 and 240 keep 60 and 120, then take both rows;
    // `kept_bars` is 2.
    std::ranges::set_union(rows, std::ranges::subrange(kept, current->bars.end()),
                           std::back_inserter(all), {}, &CandlePayload::time, &CandlePayload::time);
    // The merged list is already ordered and unique, so it skips `normalized_rows`.
    ReplayPreparedDataset next = dataset_from_bars(
        current->participant, std::move(all), current->timeline, current->start_time,
        current->horizon_time, current->loaded_from, growth.to);
    next.kept_bars = static_cast<std::size_t>(kept - current->bars.begin());
    return std::make_shared<const ReplayPreparedDataset>(std::move(next));
}

bool ReplayDataSource::adopt_grown(int panel_idx, const ReplayDatasetPtr& current,
                                   const ReplayDatasetPtr& next) {
    const auto found = _datasets.find(panel_idx);
    // Compares the pointers, not the contents, so a dataset replaced meanwhile by a new session or
    // another growth stays.
    if (!next || found == _datasets.end() || found->second != current)
        return false;
    found->second = next;
    return true;
}

// Reads the store on the calling thread and grows by one stretch at most per call.
ReplayDatasetPtr ReplayDataSource::ensure_cursor(int panel_idx, EpochSeconds cursor) {
    const std::optional<ReplayDatasetGrowth> growth = growth_for(panel_idx, cursor);
    if (!growth)
        return dataset(panel_idx);
    return grow(*growth, read_growth(_store, *growth));
}

} // namespace morvane
