/*
 * Writes bar times as text in one zone, for the crosshair and the time axis. The constructor
 * settles the zone, and `datetime` does each conversion in it. Both text paths keep what they
 * worked out in mutable hashes keyed by time alone, which holds because the zone stays as
 * constructed. A const call may therefore write to the object, so threads sharing one need a lock.
 */
#include "chart/series/display_time.h"

#include "base/core/date_text.h"

namespace morvane {
namespace {

constexpr EpochSeconds LONGEST_SPAN_IN_HOURS = SECONDS_PER_WEEK;
constexpr EpochSeconds LONGEST_SPAN_IN_DAYS = 120 * SECONDS_PER_DAY;

QString label_pattern(EpochSeconds span, bool starts_day) {
    if (span <= LONGEST_SPAN_IN_HOURS)
        return starts_day ? "dd MMM\nHH:mm" : "HH:mm";
    return span <= LONGEST_SPAN_IN_DAYS ? "dd MMM" : "yyyy-MM";
}

} // namespace

DisplayTime::DisplayTime(const QString& zone_id) : _zone(resolve_zone_id(zone_id)) {
    if (!_zone.valid())
        _zone = resolve_zone_id(SYSTEM_ZONE_ID);
    // Replaces just the zone, so `zone_id()` still gives the id from the system lookup.
    if (!_zone.valid())
        _zone.zone = QTimeZone::utc();
}

std::optional<QDateTime> DisplayTime::datetime(EpochSeconds time) const {
    return datetime_in_zone(time, _zone.zone);
}

QString DisplayTime::crosshair_text(EpochSeconds time) const {
    constexpr qsizetype MOST_KEPT_TEXTS = 4096;
    if (const auto found = _crosshair_texts.constFind(time); found != _crosshair_texts.cend())
        return *found;
    if (_crosshair_texts.size() >= MOST_KEPT_TEXTS)
        _crosshair_texts.clear();
    const auto shown = datetime(time);
    const QString text = shown ? date_time_text(*shown, "yyyy-MM-dd HH:mm") : QString();
    _crosshair_texts.insert(time, text);
    return text;
}

// The pointer leads into the hash, so use it before the next call, which may clear or rehash it. A
// time without a date is kept with an invalid day, so it is not converted again.
DisplayTime::Shown* DisplayTime::_shown(EpochSeconds time) const {
    constexpr qsizetype MOST_KEPT_TIMES = 4096;
    if (const auto found = _shown_times.find(time); found != _shown_times.end())
        return found->day.isValid() ? &*found : nullptr;
    if (_shown_times.size() >= MOST_KEPT_TIMES)
        _shown_times.clear();
    const auto shown = time > 0 ? datetime(time) : std::nullopt;
    Shown& kept = _shown_times[time];
    if (shown)
        kept.day = shown->date();
    return kept.day.isValid() ? &kept : nullptr;
}

QStringList DisplayTime::axis_labels(std::span<const double> ticks, const TimeIndex& index,
                                     Range x) const {
    const EpochSeconds span = index.visible_time_span_seconds(x);
    QStringList labels;
    QDate previous_day;
    QString previous_text;
    for (const double tick : ticks) {
        const EpochSeconds time = index.time_for_plot_x(tick);
        Shown* shown = _shown(time);
        if (!shown) {
            labels.append(QString());
            continue;
        }
        // `previous_day` starts out invalid, so the first dated tick counts as starting a day.
        const QString pattern = label_pattern(span, shown->day != previous_day);
        auto text = shown->texts.find(pattern);
        if (text == shown->texts.end())
            text = shown->texts.insert(pattern, date_time_text(*datetime(time), pattern));
        // Ticks fall on bars, so two of them can share a day or a month: only the first says so.
        labels.append(*text == previous_text ? QString() : *text);
        // The whole text is kept even where the label was left blank, so a third tick in "2024-03"
        // stays blank too.
        previous_day = shown->day;
        previous_text = *text;
    }
    return labels;
}

} // namespace morvane
