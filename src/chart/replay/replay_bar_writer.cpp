/*
 * Brings bars into shape and puts them into the candle store or into day files. `store` and `keep`
 * take the same steps, first the guard and then `clean_replay_bars`; `store` does so on the
 * caller's thread and returns the bars, while `keep` leaves the work to the queue's thread if
 * there is one. The two day methods touch day files alone, take the bars as they are given and do
 * nothing where `day_history` yields none. What they must decide is which days may be called
 * whole.
 */
#include "chart/replay/replay_bar_writer.h"

#include "base/core/trace.h"
#include "data/loading/history/day_file_history.h"
#include "data/loading/history/trading_weekends.h"
#include "data/loading/rules/bar_guard.h"
#include "data/storage/candle_repository.h"
#include "data/storage/history_days.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace morvane {
namespace {

// A price of 0 counts as missing. Whether the high lies above the low is not checked.
bool is_whole_bar(const CandlePayload& bar) {
    const auto usable = [](double price) { return std::isfinite(price) && price > 0.0; };
    return bar.time > 0 && usable(bar.open) && usable(bar.high) && usable(bar.low) &&
           usable(bar.close);
}

// Day files hold M1 to H4 bars; a replay writes them only where chart loading would.
std::optional<DayFileHistory> day_history(const ReplayStores& stores, const PairKey& pair) {
    if (!stores.day_files || !stores.guard || !stores.weekends || !has_day_files(pair.timeframe))
        return std::nullopt;
    return DayFileHistory(pair, *stores.day_files, *stores.guard, *stores.weekends, 5000);
}

// The end is left out, so a bar at midnight belongs to the day it opens and never to two days.
Bars bars_in(const Bars& bars, EpochSeconds from, EpochSeconds to) {
    Bars day;
    for (const CandlePayload& bar : bars)
        if (bar.identity() >= from && bar.identity() < to)
            day.push_back(bar);
    return day;
}

} // namespace

Bars clean_replay_bars(Bars bars) {
    std::erase_if(bars, [](const CandlePayload& bar) { return !is_whole_bar(bar); });
    // The sort must be stable, because of several bars with one time the last one given wins:
    // times 120, 60, 120 leave the bar at 60 and the second of those at 120.
    std::ranges::stable_sort(bars, {}, &CandlePayload::time);
    Bars unique;
    for (CandlePayload& bar : bars) {
        if (!unique.empty() && unique.back().time == bar.time)
            unique.back() = std::move(bar);
        else
            unique.push_back(std::move(bar));
    }
    return unique;
}

Bars ReplayBarWriter::store(const PairKey& pair, Bars bars) {
    if (bars.empty())
        return {};
    if (_stores.guard)
        bars = _stores.guard->sanitize_bar_series_for_chart(pair.timeframe, std::move(bars));
    bars = clean_replay_bars(std::move(bars));
    // Without a candle store the cleaned bars are still handed back, but nothing is written and no
    // weekend is noted.
    if (bars.empty() || !_stores.candles)
        return bars;
    // Before the write is queued, which would keep a change of the weekend record waiting.
    if (_stores.weekends)
        _stores.weekends->note_bars(pair, bars);
    if (_stores.writes)
        _stores.writes->queue_upsert(pair, bars, _stores.candles->clock().now_ms());
    else
        succeeded_or_traced("store replay bars", _stores.candles->upsert_bars(pair, bars));
    return bars;
}

void ReplayBarWriter::keep(const PairKey& pair, Bars bars) {
    if (bars.empty())
        return;
    // The queued way needs the candle store too, for its clock. `store` copes with either one
    // missing.
    if (!_stores.writes || !_stores.candles) {
        store(pair, std::move(bars));
        return;
    }
    // What the guard reads of the control channel is taken here, as `store` would read it.
    std::optional<BarGuardMoment> moment;
    if (_stores.guard)
        moment = _stores.guard->moment();
    ReplayBarQueue::Written written;
    // This runs later, from an event on the thread that made the queue, so the weekend record must
    // live at least as long as the queue does.
    if (TradingWeekends* weekends = _stores.weekends)
        written = [weekends, pair](const Bars& kept) { weekends->note_bars(pair, kept); };
    // The guard itself is not touched on the queue's thread; the moment is copied into the
    // function.
    _stores.writes->queue_upsert(
        pair, std::move(bars), _stores.candles->clock().now_ms(),
        [timeframe = pair.timeframe, moment](Bars given) {
            if (moment)
                given = sanitize_bar_series(timeframe, std::move(given), *moment);
            return clean_replay_bars(std::move(given));
        },
        std::move(written));
}

void ReplayBarWriter::keep_page_days(const PairKey& pair, const Bars& bars,
                                     const HistoryPageResponse& page, int asked_count) {
    auto days = day_history(_stores, pair);
    // Past this line the guard is known to be set, as `day_history` answers nothing without it.
    if (!days || bars.empty())
        return;
    std::vector<ServerDay> listed = page.server_days;
    if (listed.empty() && page.target_day_start > 0)
        listed.push_back({page.target_day_start, page.target_day_end});
    // The loop below takes the first day that has bars for the oldest, which holds only in
    // ascending order.
    std::ranges::sort(listed, {}, &ServerDay::start);
    // A full page may have left out older bars: 500 asked for and 500 received counts as cut, 499
    // does not. With no count asked for, this never applies.
    const bool cut_by_count = asked_count > 0 && std::ssize(page.bars) >= asked_count;
    // The broker's clock as last reported: a day that has not ended by then is not whole.
    const EpochSeconds broker_now = _stores.guard->broker_time_seconds();
    // Stays true past days without bars. If the oldest day with bars starts at 00:00 and its first
    // bar is at 01:00, it is cut; the same gap in a later day is taken as a real one.
    bool oldest = true;
    for (ServerDay day : listed) {
        if (day.start <= 0)
            continue;
        // A missing or reversed end makes the day one full day long, which also covers a target
        // day that came without its end.
        if (day.end <= day.start)
            day.end = day.start + SECONDS_PER_DAY;
        const Bars in_day = bars_in(bars, day.start, day.end);
        if (in_day.empty())
            continue;
        // The page's oldest day may have been cut by the count, or begin late.
        const bool cut = oldest && (cut_by_count || in_day.front().identity() > day.start);
        oldest = false;
        // Today's bars are merged, but today is no complete day however many bars it has.
        const bool unfinished = (broker_now > 0 && day.end > broker_now) ||
                                std::ranges::any_of(in_day, [](const CandlePayload& bar) {
                                    return !bar.is_confirmed();
                                });
        days->keep_day(day.start, in_day,
                       cut || unfinished ? DayCoverage::Cut : DayCoverage::Whole);
    }
}

void ReplayBarWriter::keep_historical_days(const PairKey& pair, const Bars& bars,
                                           EpochSeconds current_day_start) {
    // A negative day start is passed on as 0.
    if (auto days = day_history(_stores, pair); days && !bars.empty())
        days->persist_historical_bars(bars, std::max<EpochSeconds>(0, current_day_start));
}

} // namespace morvane
