#include "base/platform/time_zones.h"

#include "base/core/text.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>

namespace morvane {
namespace {

constexpr EpochSeconds START_OF_YEAR_1 = -62'135'596'800;
constexpr EpochSeconds END_OF_YEAR_9999 = 253'402'300'799;

QString without_offset_label(const QString& text) {
    const qsizetype label = text.indexOf(" (UTC", 0, Qt::CaseInsensitive);
    return (label < 0 ? text : text.left(label)).trimmed();
}

std::optional<int> parse_fixed_offset(const QString& text) {
    static const QRegularExpression form(
        R"(^(?:fixed:)?(?:utc)?\s*([+-])\s*(\d{1,2})(?::?(\d{2}))?$)",
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto seconds = static_cast<int>(match.captured(2).toInt() * SECONDS_PER_HOUR +
                                          match.captured(3).toInt() * SECONDS_PER_MINUTE);
    return match.captured(1) == "-" ? -seconds : seconds;
}

// QTimeZone alone also takes a relative path, and reads any word as a POSIX rule for UTC. Its list
// of names lacks the database's aliases, such as "US/Eastern".
bool is_iana_name(const QString& name) {
    return QTimeZone::isTimeZoneIdAvailable(name.toUtf8()) ||
           (!name.contains('.') && QFileInfo("/usr/share/zoneinfo/" + name).isFile());
}

ResolvedZone or_unknown(const QString& id, const QTimeZone& zone) {
    return zone.isValid() ? ResolvedZone{id, zone} : ResolvedZone{SYSTEM_ZONE_ID, QTimeZone()};
}

// A named zone is read from its file each time Qt makes one, and Qt keeps only a hundred of them:
// a list of every zone read them all again. The database's names are few and their rules do not
// change while the program runs, so each thread reads each zone it finds once (a zone is reentrant,
// not thread-safe, so threads do not share one).
ResolvedZone named_zone(const QString& name) {
    thread_local QHash<QString, ResolvedZone> known;
    if (const auto found = known.constFind(name); found != known.cend())
        return *found;
    const ResolvedZone resolved =
        or_unknown(name, is_iana_name(name) ? QTimeZone(name.toUtf8()) : QTimeZone());
    if (resolved.valid())
        known.insert(name, resolved);
    return resolved;
}

} // namespace

ResolvedZone resolve_zone_id(const QString& text) {
    static const QStringList system_names = {"", "system", "system local", "local", "default"};
    static const QStringList utc_names = {"z", "gmt", "utc"};

    const QString name = without_offset_label(text.trimmed());
    if (system_names.contains(name, Qt::CaseInsensitive))
        return {SYSTEM_ZONE_ID, QTimeZone::systemTimeZone()};
    if (utc_names.contains(name, Qt::CaseInsensitive))
        return {"UTC", QTimeZone::utc()};
    if (const std::optional<int> offset = parse_fixed_offset(name))
        return or_unknown(fixed_offset_zone_id(*offset), QTimeZone(*offset));
    return named_zone(name);
}

QString fixed_offset_zone_id(int offset_seconds) {
    const int magnitude = std::abs(offset_seconds);
    return format_text("fixed:{}{:02}:{:02}", offset_seconds < 0 ? '-' : '+',
                       magnitude / SECONDS_PER_HOUR,
                       magnitude % SECONDS_PER_HOUR / SECONDS_PER_MINUTE);
}

std::optional<QDateTime> datetime_for_zone_id(EpochSeconds time, const QString& zone_id) {
    return datetime_in_zone(time, resolve_zone_id(zone_id).zone);
}

std::optional<QDateTime> datetime_in_zone(EpochSeconds time, const QTimeZone& zone) {
    if (!zone.isValid() || time < START_OF_YEAR_1 || time > END_OF_YEAR_9999)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(time, zone);
}

} // namespace morvane
