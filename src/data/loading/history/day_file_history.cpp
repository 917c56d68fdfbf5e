/*
 * Builds chart series out of stored day files and server answers. Both the first picture and older
 * pages come from one backward walk over days, which ends at an empty day that the trading
 * weekends do not know as closed. Server answers are split by day, merged over what is stored, and
 * written back only for days judged whole. Days read ahead are shared by the seed and the answer
 * after it, and hold only while the store's revision matches theirs.
 */
#include "data/loading/history/day_file_history.h"

#include "base/core/trace.h"
#include "data/loading/history/trading_weekends.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/rules/series_policy.h"
#include "data/storage/history_file_store.h"

#include <algorithm>
#include <ranges>

namespace morvane {
namespace {

constexpr int MIN_BOOTSTRAP_COUNT = 60;
// Also passed as a `reach` that every day lies within, so that the count alone limits the walk.
constexpr EpochSeconds END_OF_TIME = 253'402'214'400; // the last day of the year 9999
// Days without bars read ahead in a row before the reading gives up: a week of them is no weekend.
constexpr int EMPTY_DAYS_READ_AHEAD = 7;

} // namespace

bool has_day_files(const QString& timeframe) {
    return is_supported_timeframe(timeframe) && timeframe_seconds(timeframe) < SECONDS_PER_DAY;
}

DayFileHistory::DayFileHistory(PairKey pair, HistoryFileStore& store, const BarGuard& guard,
                               TradingWeekends& weekends, int max_bars)
    : _pair(std::move(pair)),
      _store(store),
      _guard(guard),
      _weekends(weekends),
      _max_bars(max_bars) {}

int DayFileHistory::bootstrap_count() const {
    const int page = history_days::lazy_page_bar_target(_pair.timeframe);
    // The floor is applied before the cap: a page target of 24 gives 60, but only 50 where
    // `_max_bars` is 50.
    return std::min(std::max(page, MIN_BOOTSTRAP_COUNT), _max_bars);
}

int DayFileHistory::bars_per_day() const {
    return history_days::expected_count(_pair.timeframe);
}

int DayFileHistory::seed_count() const {
    return std::min(bootstrap_count(), _max_bars);
}

Result<StoredDays> DayFileHistory::read_seed_days(HistoryFileStore& store, const PairKey& pair,
                                                  int count) {
    // Taken first, so that a day written while they are read makes them stale.
    StoredDays read{.revision = store.revision(pair)};
    Result<StoredDay> newest = store.newest_complete_day_before(pair, END_OF_TIME);
    if (!newest)
        return fail(newest.error());
    read.newest = newest->day_start;
    if (read.newest <= 0)
        return read;
    // Counted before the next statement moves the bars away.
    auto total = newest->bars.size();
    read.days.emplace(read.newest, std::move(newest->bars));
    // The seed stops earlier at a missing weekday, which only the trading weekends can tell; the
    // days it then leaves unread cost nothing.
    int empty_days = 0;
    // Only days without bars in a row count towards giving up. From a Monday, an empty Sunday and
    // Saturday make 2, and a Friday with bars sets it back to 0.
    for (EpochSeconds day_start = read.newest - SECONDS_PER_DAY;
         day_start > 0 && total < static_cast<std::size_t>(count) &&
         empty_days < EMPTY_DAYS_READ_AHEAD;
         day_start -= SECONDS_PER_DAY) {
        Result<Bars> bars = store.load_day_if_complete(pair, day_start);
        if (!bars)
            break; // read again where it is needed, which reports it
        empty_days = bars->empty() ? empty_days + 1 : 0;
        total += bars->size();
        // Empty days are entered too, so that `_read_ahead` can tell a day known to be empty from
        // one that was not read.
        read.days.emplace(day_start, std::move(*bars));
    }
    return read;
}

Bars DayFileHistory::load_local_seed(std::optional<StoredDays> read) {
    _read = std::move(read);
    if (_read && _read->revision != _store.revision(_pair))
        _read.reset();
    const auto count = static_cast<std::size_t>(bootstrap_count());
    if (_read) {
        // The read already found that there is no complete day, so the store is not asked again.
        if (_read->newest <= 0)
            return {};
        // The cursor is the end of the newest day, because the walk drops bars at or after its
        // cursor. It gathers whole days and may exceed the count, hence the trim.
        return newest_bars(_stored_run_before(_read->newest + SECONDS_PER_DAY, count, END_OF_TIME),
                           count);
    }
    Result<StoredDay> newest = _store.newest_complete_day_before(_pair, END_OF_TIME);
    if (!newest || newest->day_start <= 0)
        return {};
    // The day just found is handed over, which saves reading its file a second time.
    return newest_bars(
        _stored_run_before(newest->day_start + SECONDS_PER_DAY, count, END_OF_TIME, &*newest),
        count);
}

// An empty result makes `DayPageSource::begin` turn to the server.
Bars DayFileHistory::page_before(EpochSeconds cursor) {
    const auto count = static_cast<std::size_t>(bootstrap_count());
    return newest_bars(_stored_run_before(cursor, count, END_OF_TIME), count);
}

Bars DayFileHistory::persist_historical_bars(const Bars& answer, EpochSeconds asked_at) {
    // The clock at the time of asking decides: an answer that was made before midnight and arrives
    // after it ends with a half-formed bar.
    const EpochSeconds current_day = history_days::latest_day_start(answer, asked_at);
    // The days of the answer in order, as runs of its bars: a server's answer is usually in order
    // already, and then nothing is copied before the days are merged.
    Bars reordered;
    if (!is_sorted_unique(answer))
        reordered = sorted_unique_bars(answer);
    // Both choices are views, so `answer` and `reordered` must outlive `rest`. `reordered` stays
    // empty when the answer was in order.
    BarSpan rest = reordered.empty() ? BarSpan(answer) : BarSpan(reordered);
    while (!rest.empty() && history_days::day_start_of(rest.front().identity()) <= 0)
        rest = rest.subspan(1);

    Bars kept;
    while (!rest.empty()) {
        const EpochSeconds day_start = history_days::day_start_of(rest.front().identity());
        const auto day_end = std::ranges::find_if(rest, [&](const CandlePayload& bar) {
            return bar.identity() >= day_start + SECONDS_PER_DAY;
        });
        const BarSpan bars = rest.first(static_cast<std::size_t>(day_end - rest.begin()));
        rest = rest.subspan(bars.size());

        // Only the first day can have been cut at its start by the answer's length; a later day
        // that begins late really does so. If an answer runs from 10:00 on day 1 into the current
        // day 3, day 1 is Cut, day 2 Whole and day 3 Cut.
        const bool begins_late = kept.empty() && bars.front().identity() != day_start;
        const bool is_whole = day_start < current_day && !begins_late;
        Bars day = keep_day(day_start, bars, is_whole ? DayCoverage::Whole : DayCoverage::Cut);
        if (kept.empty()) {
            kept = std::move(day);
            kept.reserve(kept.size() + rest.size());
        } else {
            kept.insert(kept.end(), std::make_move_iterator(day.begin()),
                        std::make_move_iterator(day.end()));
        }
    }
    return kept;
}

Bars DayFileHistory::prepare_initial_snapshot(const Bars& answer, EpochSeconds asked_at,
                                              EpochSeconds shown_from) {
    Bars recent = persist_historical_bars(answer, asked_at);
    if (recent.empty())
        return answer;
    const auto count = static_cast<std::size_t>(bootstrap_count());
    const EpochSeconds reach = shown_from > 0 ? shown_from : END_OF_TIME;
    // Cannot wrap below zero: with a count of 300, 120 recent bars lack 180 and 500 lack 0. Even
    // at 0 the walk still runs back as far as `reach`.
    const std::size_t lacking = count - std::min(count, recent.size());
    const Bars stored = _stored_run_before(recent.front().identity(), lacking, reach);
    Bars picture =
        stored.empty() ? sorted_unique_bars(std::move(recent)) : merge_series(stored, recent);

    // Without a first bar on screen, `reach` lies past the bars, so `shown_count` is 0 and `count`
    // decides.
    const auto first_shown = std::ranges::lower_bound(picture, reach, {}, &CandlePayload::identity);
    const auto shown_count = static_cast<std::size_t>(picture.end() - first_shown);
    // With a count of 300, 450 bars from `shown_from` on, a maximum of 1000 and 800 bars in the
    // picture, 450 are kept. The picture's own size is among the limits so that the erase below
    // stays in range.
    const std::size_t kept_count = std::min(
        {std::max(count, shown_count), static_cast<std::size_t>(_max_bars), picture.size()});
    picture.erase(picture.begin(), picture.end() - static_cast<std::ptrdiff_t>(kept_count));
    // The days read ahead for the first picture have served.
    _read.reset();
    return picture;
}

// The merged bars are returned for a Cut day as well; it is just not written. A Whole day that
// brings no change is not queued, which leaves the revision alone.
Bars DayFileHistory::keep_day(EpochSeconds day_start, BarSpan bars, DayCoverage coverage) {
    const Bars stored = _load_day(day_start);
    Bars merged = merge_series(stored, bars);
    // Written later, on the store's thread: an answer can bring many days.
    if (coverage == DayCoverage::Whole && !same_live_window(merged, stored)) {
        const std::uint64_t revision =
            _store.queue_complete_day(_pair, day_start, merged, _guard.broker_time_seconds());
        // Only this day has moved, unless another day was queued meanwhile.
        if (_read && revision == _read->revision + 1) {
            // The other days read ahead stay usable this way. If they were read at revision 7 and
            // queueing gives 8, they move along; if it gives 9, they stay at 7 and `_read_ahead`
            // drops them once it sees the difference.
            _read->revision = revision;
            _read->days.erase(day_start);
        }
    }
    return merged;
}

bool DayFileHistory::has_complete_day_before(EpochSeconds day_start) {
    return _store.latest_complete_day_before(_pair, day_start).value_or(0) > 0;
}

Bars DayFileHistory::_load_day(EpochSeconds day_start) {
    std::optional<Bars> day = _read_ahead(day_start);
    if (!day) {
        Result<Bars> stored = _store.load_day_if_complete(_pair, day_start);
        // A failed read leaves before `note_bars`, so the weekends are not told of a day whose
        // content is unknown. The walk then sees an empty day.
        if (!succeeded_or_traced("read day file", stored))
            return {};
        day = std::move(*stored);
    }
    _weekends.note_bars(_pair, *day);
    return std::move(*day);
}

std::optional<Bars> DayFileHistory::_read_ahead(EpochSeconds day_start) {
    if (!_read)
        return std::nullopt;
    if (_read->revision != _store.revision(_pair)) {
        _read.reset();
        return std::nullopt;
    }
    const auto found = _read->days.find(day_start);
    if (found == _read->days.end())
        return std::nullopt;
    // A copy, because the seed takes a day and `keep_day` may need the same one again for the
    // answer.
    return found->second;
}

Bars DayFileHistory::_stored_run_before(EpochSeconds cursor, std::size_t count, EpochSeconds reach,
                                        StoredDay* read) {
    count = std::min(count, static_cast<std::size_t>(_max_bars));
    std::vector<Bars> days; // newest first
    std::size_t total = 0;
    const auto wants = [&](EpochSeconds day_start) {
        // With a reach of Wednesday 10:00, Wednesday ends after it and is wanted up to
        // `_max_bars`. Tuesday ends before it, so from there on `count` decides.
        const bool is_short_of_reach = std::min(day_start + SECONDS_PER_DAY, cursor) > reach;
        return total < (is_short_of_reach ? static_cast<std::size_t>(_max_bars) : count);
    };
    for (EpochSeconds day_start = history_days::target_day_before(cursor);
         day_start > 0 && wants(day_start); day_start -= SECONDS_PER_DAY) {
        Bars day;
        if (read && read->day_start > 0 && day_start == read->day_start) {
            day = std::move(read->bars);
            read->day_start = 0;
            _weekends.note_bars(_pair, day);
        } else {
            day = _load_day(day_start);
        }
        // Tested before the cut at the cursor: a day whose bars all lie at or after the cursor is
        // not a missing day.
        if (day.empty() && !_weekends.is_closed(_pair.symbol, day_start))
            break;
        std::erase_if(day, [&](const CandlePayload& bar) { return bar.identity() >= cursor; });
        total += day.size();
        days.push_back(std::move(day));
    }

    Bars run;
    run.reserve(total);
    // The days were gathered newest first, and the series has to run from oldest to newest.
    for (Bars& day : std::views::reverse(days))
        std::ranges::move(day, std::back_inserter(run));
    return _guard.sanitize_bar_series_for_chart(_pair.timeframe, std::move(run));
}

} // namespace morvane
