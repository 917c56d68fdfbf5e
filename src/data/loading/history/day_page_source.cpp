/*
 * Turns a view's request for older bars into steps: show a page, or ask the server. Stored days
 * are tried first. A server answer is then handled by whether it names several days, one day or
 * none, and each day taken from it goes through `DayFileHistory::keep_day` before its bars are
 * shown. When a day adds nothing that the chart lacks, the request is sent on to an older day, a
 * limited number of times.
 */
#include "data/loading/history/day_page_source.h"

#include "data/loading/history/day_file_history.h"
#include "data/loading/rules/series_policy.h"
#include "data/storage/history_days.h"

#include <algorithm>
#include <map>
#include <ranges>

namespace morvane {
namespace {

// Counted per request, starting from 0: after the first question to the server at most five more
// follow.
constexpr int MAX_DUPLICATE_DAY_HOPS = 5;

PagingStep show(Bars bars, bool has_more) {
    return {.show = BarPage{std::move(bars), has_more}};
}

// The map puts the days in order and keeps the last entry for a repeated start. An end that is not
// after its start becomes one day after it.
std::vector<ServerDay> ordered_server_days(const std::vector<ServerDay>& listed) {
    std::map<EpochSeconds, ServerDay> by_start;
    for (const ServerDay& day : listed) {
        if (day.start > 0)
            by_start[day.start] = {day.start,
                                   day.end > day.start ? day.end : day.start + SECONDS_PER_DAY};
    }
    const auto days = std::views::values(by_start);
    return {days.begin(), days.end()};
}

DayCoverage coverage_of(ServerDay day, const LazyRequest& request, const Bars& page) {
    const EpochSeconds first = page.front().identity();
    const bool is_cut_by_count = std::ssize(page) == request.count && first > day.start;
    // A cursor inside the day means that its later bars were not asked for. A full page may have
    // lost the day's first bars: with a count of 100, 100 bars from 05:00 on are Cut, while 80
    // bars from 05:00 on are Whole. The page must not be empty, which `_take_day` ensures.
    return request.cursor < day.end || is_cut_by_count ? DayCoverage::Cut : DayCoverage::Whole;
}

bool may_continue(const LazyRequest& request) {
    return request.duplicate_day_hops < MAX_DUPLICATE_DAY_HOPS;
}

// Asks for whichever day the server has before the given one.
PagingStep continue_before(LazyRequest request, EpochSeconds day_start) {
    ++request.duplicate_day_hops;
    request.cursor = day_start;
    // The old target would otherwise be applied to the next answer; `on_page` works out a new one
    // from the moved cursor.
    request.target_day_start = 0;
    request.target_day_end = 0;
    request.validation_day_start = 0;
    return {.ask_server = std::move(request)};
}

// For a server that names no days: expects the calendar day before one that is already shown.
PagingStep continue_with_previous_day(const LazyRequest& request, EpochSeconds shown_day) {
    PagingStep step = continue_before(request, shown_day);
    // If Wednesday is already shown, Tuesday is the target and Monday the validation day. As the
    // target now has an end, an answer without several days goes to `_on_single_day`.
    step.ask_server->target_day_start = shown_day - SECONDS_PER_DAY;
    step.ask_server->target_day_end = shown_day;
    step.ask_server->validation_day_start = shown_day - 2 * SECONDS_PER_DAY;
    return step;
}

} // namespace

PagingStep DayPageSource::begin(LazyRequest request) {
    // The page is cut by the broker's clock and then by UTC, so it can turn out empty although
    // days are stored.
    if (Bars stored = bars_before(_days.page_before(request.cursor), request.before_t);
        !stored.empty())
        return show(std::move(stored), true);
    // The end is left at 0, so the answer counts as unnamed unless the server supplies an end.
    request.target_day_start = history_days::target_day_before(request.cursor);
    // A day that the count cuts short could not be stored.
    request.count = std::max(request.count, _days.bars_per_day());
    return {.ask_server = std::move(request)};
}

PagingStep DayPageSource::on_page(const LazyRequest& asked, const HistoryPageResponse& answer) {
    if (const auto days = ordered_server_days(answer.server_days); days.size() > 1)
        return _on_several_days(asked, answer, days);

    LazyRequest request = asked;
    // What the server names goes before what was expected.
    if (answer.target_day_start > 0)
        request.target_day_start = answer.target_day_start;
    if (answer.target_day_end > 0)
        request.target_day_end = answer.target_day_end;
    if (request.target_day_start <= 0)
        request.target_day_start = history_days::target_day_before(request.cursor);
    return request.target_day_end > request.target_day_start ? _on_single_day(request, answer)
                                                             : _on_unnamed_days(request, answer);
}

PagingStep DayPageSource::_on_single_day(const LazyRequest& request,
                                         const HistoryPageResponse& answer) {
    const ServerDay day{request.target_day_start, request.target_day_end};
    // Either the server vouches for the day, or bars from before it show that the answer reaches
    // past it. Without such a witness, or without bars of the day itself, paging ends here.
    const bool is_witnessed =
        answer.server_day_valid ||
        !bars_between(answer.bars, request.validation_day_start, day.start).empty();
    if (!is_witnessed || bars_between(answer.bars, day.start, day.end).empty())
        return show({}, false);

    Bars fresh = _take_day(request, answer, day);
    // The day had bars, but none before `before_t`, so the chart has them already.
    if (fresh.empty() && answer.has_more && may_continue(request))
        return continue_before(request, day.start);
    return show(std::move(fresh), answer.has_more || request.validation_day_start > 0);
}

PagingStep DayPageSource::_on_unnamed_days(const LazyRequest& request,
                                           const HistoryPageResponse& answer) {
    const auto by_day = history_days::split_by_day(answer.bars);
    EpochSeconds shown_day = 0;
    // Goes from the newest day back and shows just the first one with fresh bars. `shown_day`
    // therefore ends as the oldest day that gave nothing new.
    for (const EpochSeconds day_start : std::views::reverse(std::views::keys(by_day))) {
        if (day_start > request.target_day_start)
            continue;
        Bars fresh = _take_day(request, answer, {day_start, day_start + SECONDS_PER_DAY});
        if (fresh.empty()) {
            shown_day = day_start;
            continue;
        }
        // More is expected if the answer has an older day, if this day begins after its start and
        // may go on, or if an older day is stored.
        const bool has_more = answer.has_more || by_day.begin()->first < day_start ||
                              fresh.front().identity() > day_start ||
                              _days.has_complete_day_before(day_start);
        return show(std::move(fresh), has_more);
    }
    // The day before must still start above 0, since 0 stands for none.
    if (shown_day > SECONDS_PER_DAY && may_continue(request))
        return continue_with_previous_day(request, shown_day);
    return show({}, false);
}

PagingStep DayPageSource::_on_several_days(const LazyRequest& request,
                                           const HistoryPageResponse& answer,
                                           const std::vector<ServerDay>& days) {
    Bars fresh;
    // Every day is taken, even after fresh bars are found, so that each gets its chance to be
    // stored.
    for (const ServerDay& day : days)
        std::ranges::move(_take_day(request, answer, day), std::back_inserter(fresh));
    // The ends come from the server, so neighbouring days can overlap and give a bar twice.
    fresh = sorted_unique_bars(std::move(fresh));

    const EpochSeconds oldest_day = days.front().start;
    if (!fresh.empty())
        return show(std::move(fresh), answer.has_more || _days.has_complete_day_before(oldest_day));
    if (answer.has_more && may_continue(request))
        return continue_before(request, oldest_day);
    return show({}, false);
}

Bars DayPageSource::_take_day(const LazyRequest& request, const HistoryPageResponse& answer,
                              ServerDay day) {
    const Bars bars = bars_between(answer.bars, day.start, day.end);
    if (bars.empty())
        return {};
    // `keep_day` returns the stored bars as well, so the result can hold more than the answer did.
    return bars_before(_days.keep_day(day.start, bars, coverage_of(day, request, answer.bars)),
                       request.before_t);
}

} // namespace morvane
