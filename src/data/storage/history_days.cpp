/*
 * Turns epoch seconds into broker days and judges whether a list of bars makes up a whole one. The
 * functions keep no state, and 0 serves throughout as the mark for no day. Bars are sorted and
 * made unique before they are split by day, while the completeness check takes its list as it
 * comes and reports the first rule that is broken.
 */
#include "data/storage/history_days.h"

#include "base/core/text.h"
#include "data/market/timeframe.h"

#include <algorithm>
#include <array>

namespace morvane::history_days {
namespace {

struct PageLength {
    const char* timeframe;
    int days;
};

constexpr std::array<PageLength, 7> PAGE_LENGTHS{{
    {"M1", 3},
    {"M5", 5},
    {"M15", 15},
    {"M30", 30},
    {"H1", 60},
    {"H2", 120},
    {"H4", 240},
}};

// Markets pause around the broker's midnight, so a whole day may start late and end early.
constexpr EpochSeconds LATE_START_ALLOWANCE = 7200;
constexpr EpochSeconds EARLY_END_ALLOWANCE = 900;

bool has_sane_prices(const CandlePayload& bar) {
    return bar.has_finite_prices() && bar.low > 0.0 && bar.low <= std::min(bar.open, bar.close) &&
           bar.high >= std::max(bar.open, bar.close);
}

} // namespace

int expected_count(const QString& timeframe) {
    return std::max(1, static_cast<int>(SECONDS_PER_DAY / timeframe_seconds(timeframe)));
}

int page_days(const QString& timeframe) {
    const QString code = trimmed_upper(timeframe);
    for (const PageLength& page : PAGE_LENGTHS) {
        if (code == QLatin1String(page.timeframe))
            return page.days;
    }
    return 1;
}

int lazy_page_bar_target(const QString& timeframe) {
    // H1 gives 24 * 60 = 1440 bars and H4 gives 6 * 240 = 1440, while M1 gives 1440 * 3 = 4320.
    return expected_count(timeframe) * page_days(timeframe);
}

EpochSeconds day_start_of(EpochSeconds time) {
    return time > 0 ? time - time % SECONDS_PER_DAY : 0;
}

EpochSeconds previous_day_start(EpochSeconds day_start) {
    return day_start_of(day_start_of(day_start) - 1);
}

EpochSeconds target_day_before(EpochSeconds time) {
    // At a midnight the day just ended is meant: 172800 gives 86400, but 172801 gives 172800.
    return time > 0 ? day_start_of(time - 1) : 0;
}

EpochSeconds latest_day_start(const Bars& bars, EpochSeconds fallback_server_time) {
    if (fallback_server_time > 0)
        return day_start_of(fallback_server_time);
    EpochSeconds newest = 0;
    for (const CandlePayload& bar : bars)
        newest = std::max(newest, bar.identity());
    return day_start_of(newest);
}

std::map<EpochSeconds, Bars> split_by_day(const Bars& bars) {
    std::map<EpochSeconds, Bars> days;
    for (CandlePayload& bar : sorted_unique_bars(bars)) {
        // A bar whose identity is not positive, or lies within the first day after the epoch, has
        // day 0 and is dropped.
        if (const EpochSeconds day = day_start_of(bar.identity()); day > 0)
            days[day].push_back(std::move(bar));
    }
    return days;
}

std::optional<QString> incomplete_day_reason(const QString& timeframe, EpochSeconds day_start,
                                             const Bars& bars) {
    if (bars.empty())
        return "empty";
    if (day_start <= 0)
        return "missing_day";
    if (std::ssize(bars) > expected_count(timeframe))
        return "too_many_bars";

    const EpochSeconds day_end = day_start + SECONDS_PER_DAY;
    EpochSeconds previous = 0;
    for (const CandlePayload& bar : bars) {
        if (bar.time <= 0)
            return "missing_time";
        if (bar.identity() < day_start || bar.identity() >= day_end)
            return "outside_day";
        // As `previous` starts at 0, this one test rules out both repeats and disorder.
        if (bar.identity() <= previous)
            return "duplicate_or_unsorted";
        if (!has_sane_prices(bar))
            return "bad_ohlc";
        previous = bar.identity();
    }

    const EpochSeconds bar_seconds = timeframe_seconds(timeframe);
    if (bar_seconds >= SECONDS_PER_DAY)
        return std::nullopt;
    if (bars.front().identity() > day_start + std::max(LATE_START_ALLOWANCE, bar_seconds))
        return "partial_day_start";
    // For H1 the allowance is 7200, so the last bar must open at 21:00 or later: 75600 + 3600 =
    // 79200 = 86400 - 7200. For M1 the 900 holds, and 23:44 is the earliest.
    if (bars.back().identity() + bar_seconds <
        day_end - std::max(EARLY_END_ALLOWANCE, 2 * bar_seconds))
        return "partial_day_end";
    return std::nullopt;
}

} // namespace morvane::history_days
