/*
 * Drives a replay along the bar times of its fastest chart and builds the unfinished candles that
 * slower charts show on the way. `from_participants` picks that chart, cuts its times to the
 * replay's range and places the index, which the step methods then move by one. For a slower
 * chart, `build_partial_candle` merges the fast rows from the bar's start up to the cursor.
 * `IntrabarSeries` keeps such rows sorted, so that each step searches them instead of scanning
 * them all.
 */
#include "chart/replay/replay_clock.h"

#include "chart/series/candle_normalization_policy.h"
#include "data/market/timeframe.h"

#include <algorithm>

namespace morvane {
namespace {

int seconds_of(const ReplayParticipant& p) {
    return p.timeframe_seconds > 0 ? p.timeframe_seconds : 60;
}

} // namespace

// The shortest bars win, and the lower panel index on a tie: M5 on panel 0 and M1 on panels 2 and
// 1 give panel 1. The pointer leads into the given list and is good only as long as that list is
// unchanged; it is null for an empty list.
const ReplayParticipant* base_participant(const std::vector<ReplayParticipant>& participants) {
    const ReplayParticipant* base = nullptr;
    for (const ReplayParticipant& p : participants) {
        if (!base || seconds_of(p) < seconds_of(*base) ||
            (seconds_of(p) == seconds_of(*base) && p.panel_idx < base->panel_idx))
            base = &p;
    }
    return base;
}

BaseTimeframe lowest_timeframe(const std::vector<ReplayParticipant>& participants) {
    const ReplayParticipant* base = base_participant(participants);
    if (!base)
        return {};
    BaseTimeframe result;
    result.code = base->timeframe.trimmed().toUpper();
    if (result.code.isEmpty())
        result.code = "M1";
    // The chart's own length goes first; the code is looked up only when that is not positive.
    result.seconds =
        base->timeframe_seconds > 0 ? base->timeframe_seconds : timeframe_seconds(result.code, 60);
    result.seconds = std::max(1, result.seconds);
    return result;
}

ReplayClock::ReplayClock(std::vector<EpochSeconds> timeline, std::size_t index)
    : _timeline(std::move(timeline)), _index(index) {}

ReplayClock ReplayClock::from_participants(const std::vector<ReplayParticipant>& participants,
                                           EpochSeconds start, EpochSeconds horizon) {
    const ReplayParticipant* base = base_participant(participants);
    if (!base)
        return {};
    std::vector<EpochSeconds> times;
    // A horizon of 0 or less sets no upper limit.
    for (EpochSeconds t : base->local_timestamps)
        if (t > 0 && t >= start && (horizon <= 0 || t <= horizon))
            times.push_back(t);
    // With no bar in the range, the whole list serves as the timeline, and if that is empty too,
    // the start alone does.
    if (times.empty())
        times = base->local_timestamps;
    times = clean_times(std::move(times));
    if (times.empty() && start > 0)
        times = {start};
    // The index goes to the last bar at or before the start: times 60, 120 and 180 with a start of
    // 200 give index 2. If all bars are later, it is 0.
    const auto at_or_before = std::upper_bound(times.begin(), times.end(), start) - times.begin();
    const std::size_t index = at_or_before > 0 ? static_cast<std::size_t>(at_or_before - 1) : 0;
    return {std::move(times), index};
}

EpochSeconds ReplayClock::current_time() const {
    if (_timeline.empty())
        return 0;
    // The constructor takes any index, so one past the end is read as the last bar.
    return _timeline[std::min(_index, _timeline.size() - 1)];
}

// At the end nothing moves and the answer is false, which tells the caller that the timeline is
// used up.
bool ReplayClock::step_forward() {
    if (_timeline.empty() || _index + 1 >= _timeline.size())
        return false;
    ++_index;
    return true;
}

bool ReplayClock::step_back() {
    if (_timeline.empty() || _index == 0)
        return false;
    --_index;
    return true;
}

// A row at the cursor counts in full, with its high, low and close. For a one-hour bar at 3600 and
// a cursor at 5400, the rows from 3600 to 5400 are merged; a row at 7200 would belong to the next
// bar.
std::optional<CandlePayload> build_partial_candle(const CandlePayload& target, BarSpan base_rows,
                                                  EpochSeconds cursor, int target_seconds) {
    const EpochSeconds start = target.time;
    if (start <= 0 || cursor < start)
        return std::nullopt;
    const EpochSeconds end = start + std::max(1, target_seconds);
    Bars rows;
    for (const CandlePayload& row : base_rows)
        if (row.time >= start && row.time <= cursor && row.time < end)
            rows.push_back(row);
    if (rows.empty())
        return std::nullopt;
    // The first row gives the open and the last one the close, so the order matters. The caller
    // need not sort.
    std::ranges::stable_sort(rows, {}, &CandlePayload::time);

    // A price of 0 means none. If the rows begin late, the bar's own open is the better one: a bar
    // at 3600 that opened at 100, with a first row at 3660 that opened at 101, opens at 100.
    double open = rows.front().open != 0.0 ? rows.front().open : target.open;
    if (rows.front().time > start && target.open != 0.0)
        open = target.open;
    double high = open;
    double low = open;
    double volume = 0.0;
    for (const CandlePayload& row : rows) {
        // A missing price is replaced by the row's open so that it cannot stretch the range.
        const double row_high = row.high != 0.0 ? row.high : row.open;
        const double row_low = row.low != 0.0 ? row.low : row.open;
        const double row_close = row.close != 0.0 ? row.close : row.open;
        high = std::max({high, row.open, row_high, row_close});
        low = std::min({low, row.open, row_low, row_close});
        volume += row.volume;
    }
    // A row without an open would pull the low to 0, which no price is.
    if (low == 0.0)
        low = std::min(open, high);
    // Starting from a copy keeps the fields of the target that are not set below.
    CandlePayload partial = target;
    partial.time = start;
    partial.open = open;
    partial.high = high;
    partial.low = low;
    partial.close = rows.back().close != 0.0 ? rows.back().close : open;
    partial.volume = volume;
    // True from the last second of the bar: one hour from 3600 is confirmed at 7199.
    partial.confirmed = cursor >= end - 1;
    partial.source = "chart-replay-intrabar";
    return partial;
}

IntrabarSeries IntrabarSeries::from_rows(Bars rows) {
    std::erase_if(rows, [](const CandlePayload& row) { return row.time <= 0; });
    // Sorted once here, which the binary searches in `partial_candle` depend on.
    std::ranges::stable_sort(rows, {}, &CandlePayload::time);
    IntrabarSeries series;
    series._rows.reserve(rows.size());
    for (const CandlePayload& row : rows)
        series._rows.push_back({row.time, row.open, row.high, row.low, row.close, row.volume});
    return series;
}

std::optional<CandlePayload> IntrabarSeries::partial_candle(const CandlePayload& target,
                                                            EpochSeconds cursor,
                                                            int target_seconds) const {
    if (_rows.empty() || target.time <= 0)
        return std::nullopt;
    const EpochSeconds start = target.time;
    // The last second that may count: for one hour from 3600, a cursor at 5400 gives 5400 and one
    // at 9000 gives 7199.
    const EpochSeconds last = std::min(cursor, start + std::max(1, target_seconds) - 1);
    const auto first = std::ranges::lower_bound(_rows, start, {}, &Candle::time);
    const auto after = std::ranges::upper_bound(_rows, last, {}, &Candle::time);
    // Also the case when the cursor lies before the bar's start.
    if (after <= first)
        return std::nullopt;
    Bars rows;
    rows.reserve(static_cast<std::size_t>(after - first));
    for (auto candle = first; candle < after; ++candle)
        rows.push_back(payload_of(*candle));
    // The cursor is passed on as given, not cut to the bar's end, and the function checks the
    // rows' times again.
    return build_partial_candle(target, rows, cursor, target_seconds);
}

} // namespace morvane
