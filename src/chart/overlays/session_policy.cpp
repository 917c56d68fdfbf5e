/*
 * Sorts bars into trading sessions and calendar periods by their local clock time. The constructor
 * turns the settings into minute ranges and ready-made looks, which boxes() copies and stretches
 * over the matching bars. Period starts are found by comparing the local days of neighbouring
 * bars, in a zone that may differ from that of the sessions. Callers can narrow the work first
 * with with_whole_sessions(), which relies on bars sorted by time.
 */
#include "chart/overlays/session_policy.h"

#include "base/core/date_text.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/platform/time_zones.h"
#include "base/theming/color.h"
#include "chart/overlays/zone_clock.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr int MINUTES_PER_DAY = 24 * 60;
// A day, and the hour that it may gain when the clocks go back.
constexpr EpochSeconds LONGEST_SESSION = SECONDS_PER_DAY + SECONDS_PER_HOUR;
constexpr double DEFAULT_SESSION_OPACITY = 0.1;
constexpr int FAINTEST_SESSION_ALPHA = 12;

QTimeZone zone_or(const QString& id, const QTimeZone& fallback) {
    if (id.trimmed().isEmpty())
        return fallback;
    const ResolvedZone resolved = resolve_zone_id(id);
    return resolved.valid() ? resolved.zone : fallback;
}

int alpha_of(double opacity) {
    return static_cast<int>(round_to_int(std::clamp(opacity, 0.0, 1.0) * 255.0));
}

QColor inked(const SessionInk& ink, const QColor& default_color, double default_opacity) {
    return with_alpha(ink.color.value_or(default_color),
                      alpha_of(ink.opacity.value_or(default_opacity)));
}

// Equal for two days exactly when they lie in the same period.
std::int64_t period_number(std::int64_t day, Period period) {
    constexpr int DAYS_FROM_MONDAY_TO_EPOCH = 3;
    if (period == Period::Day)
        return day;
    // Day 0, 1 January 1970, was a Thursday, so adding 3 makes weeks change on Mondays: day 3
    // gives 6 / 7 = 0 and day 4 gives 7 / 7 = 1. Rounding down keeps this true for days before
    // 1970.
    if (period == Period::Week)
        return floor_div(day + DAYS_FROM_MONDAY_TO_EPOCH, 7);
    const QDate date = QDate(1970, 1, 1).addDays(day);
    // Months run on across years: December 2023 gives 24288 and January 2024 gives 24289.
    return std::int64_t{date.year()} * 12 + date.month();
}

bool switched_on(const SeparatorSwitches& switches, Period period) {
    if (period == Period::Day)
        return switches.day;
    return period == Period::Week ? switches.week : switches.month;
}

} // namespace

std::optional<int> parse_session_time_minutes(const QString& text) {
    const auto hours = parse_integer(text.section(':', 0, 0));
    // Takes all that follows the first colon, so "09:30:15" hands "30:15" to the parser instead of
    // silently losing the seconds.
    const auto minutes = parse_integer(text.section(':', 1));
    if (!hours || !minutes || *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59)
        return std::nullopt;
    return static_cast<int>(*hours * 60 + *minutes);
}

// The calendar zone falls back to the sessions zone, so that member must stay declared first. Both
// zones are set before the early return because separators work even with the boxes switched off.
SessionCalendar::SessionCalendar(const SessionsConfig& config)
    : _config(config),
      _sessions_zone(zone_or(config.sessions_tz, QTimeZone::utc())),
      _calendar_zone(zone_or(config.calendar_tz, _sessions_zone)) {
    if (!config.enabled)
        return;
    _add_session("ASIA", config.times.asia, config.colors.asia, QColor("#FACC15"));
    _add_session("LONDON", config.times.london, config.colors.london, QColor("#22C55E"));
    _add_session("NY", config.times.ny, config.colors.ny, QColor("#EF4444"));
}

void SessionCalendar::_add_session(const QString& word, const SessionHours& hours,
                                   const SessionInk& ink, const QColor& default_color) {
    const auto start = parse_session_time_minutes(hours.start);
    const auto end = parse_session_time_minutes(hours.end);
    if (!start || !end)
        return;
    Session session;
    session.start_minute = *start;
    // An end at or before the start lies on the next day: 22:00 to 06:00 gives 360 - 1320 + 1440 =
    // 480 minutes. Equal times make a session of a full day.
    session.length_minutes = *end > *start ? *end - *start : *end - *start + MINUTES_PER_DAY;
    // The colour is kept opaque and the fill's opacity travels apart in fill_alpha, which never
    // drops below the faintest value, even for an opacity of 0.
    session.look.color = with_alpha(ink.color.value_or(default_color), 255);
    session.look.fill_alpha =
        std::max(FAINTEST_SESSION_ALPHA, alpha_of(ink.opacity.value_or(DEFAULT_SESSION_OPACITY)));
    session.look.label = format_text("{} {}-{}", word, hours.start.trimmed(), hours.end.trimmed());
    _sessions.push_back(session);
}

std::vector<SessionBox> SessionCalendar::boxes(CandleSpan bars) const {
    std::vector<SessionBox> found;
    for (const Session& session : _sessions) {
        ZoneClock clock(_sessions_zone);
        std::optional<std::int64_t> open_day;
        for (const Candle& bar : bars) {
            // Counted from the session's start, hours that wrap midnight fall within one day.
            const std::int64_t minute =
                floor_div(clock.local_seconds(bar.time), SECONDS_PER_MINUTE) - session.start_minute;
            // The end is exclusive. For 22:00 to 06:00, a bar at 01:00 gives 60 - 1320 = -1260,
            // which wraps to 180 and is inside; one at 06:00 gives 480 and is outside. The 01:00
            // bar also gets day -1, the same as 23:00 on the evening before, so both share a box.
            if (floor_mod(minute, MINUTES_PER_DAY) >= session.length_minutes)
                continue;
            // The first match always opens a box, since an empty optional equals no day. Bars must
            // come in time order, or a day met again would open a second box.
            if (const std::int64_t day = floor_div(minute, MINUTES_PER_DAY); day != open_day) {
                open_day = day;
                found.push_back(session.look);
                found.back().start_time = bar.time;
                found.back().high = bar.high;
                found.back().low = bar.low;
            }
            SessionBox& box = found.back();
            box.end_time = bar.time;
            box.high = std::max(box.high, bar.high);
            box.low = std::min(box.low, bar.low);
        }
    }
    // Boxes were gathered session by session. The stable sort keeps the order of _sessions where
    // two start at the same bar.
    std::ranges::stable_sort(found, {}, &SessionBox::start_time);
    return found;
}

std::vector<std::size_t> SessionCalendar::period_starts(CandleSpan bars, Period period) const {
    if (!switched_on(_config.separators, period))
        return {};
    std::vector<std::size_t> starts;
    ZoneClock clock(_calendar_zone);
    std::int64_t previous_day = 0;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::int64_t day = floor_div(clock.local_seconds(bars[i].time), SECONDS_PER_DAY);
        // The day test spares bars within one day the period arithmetic. A gap needs no bar at
        // midnight: after a Friday bar, the next one on Monday starts both a day and a week. The
        // positions count from the start of the span passed in.
        if (i > 0 && day != previous_day &&
            period_number(day, period) != period_number(previous_day, period))
            starts.push_back(i);
        previous_day = day;
    }
    return starts;
}

QString SessionCalendar::separator_label(EpochSeconds time, Period period) const {
    const std::optional<QDateTime> shown = datetime_in_zone(time, _calendar_zone);
    if (!shown)
        return {};
    if (period == Period::Day)
        return date_time_text(*shown, "dd MMM HH:mm");
    // The quotes make Week literal text; unquoted letters could be read as date fields.
    return date_time_text(*shown, period == Period::Week ? "'Week' dd MMM" : "MMM yyyy");
}

QColor SessionCalendar::separator_color(Period period) const {
    const SessionColors& colors = _config.colors;
    if (period == Period::Day)
        return inked(colors.day_sep, QColor("#FFB6C1"), 0.35);
    if (period == Period::Week)
        return inked(colors.week_sep, QColor("#A855F7"), 0.45);
    return inked(colors.month_sep, QColor("#800080"), 0.45);
}

CandleSpan with_whole_sessions(CandleSpan bars, CandleSpan part) {
    if (part.empty())
        return {};
    auto first =
        std::ranges::lower_bound(bars, part.front().time - LONGEST_SESSION, {}, &Candle::time);
    // One bar more gives period_starts() something to compare the first bar with.
    if (first != bars.begin())
        --first;
    return {first,
            std::ranges::upper_bound(bars, part.back().time + LONGEST_SESSION, {}, &Candle::time)};
}

} // namespace morvane
