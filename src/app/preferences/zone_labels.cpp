/*
 * Turns zone ids into list labels, and labels or typed text back into ids. Both directions pass
 * through zone_id_from_text, which folds the spellings of the system zone and of UTC into one id
 * each. The zone list comes from Qt, with the packaged text file behind it in case Qt yields no
 * usable name.
 */
#include "app/preferences/zone_labels.h"

#include "base/core/files.h"
#include "base/core/text.h"
#include "base/platform/assets.h"
#include "base/platform/time_zones.h"

namespace morvane {
namespace {

// Must match what zone_display_label puts after the id, or a label no longer leads back to its id.
constexpr char OFFSET_OPENING[] = " (UTC";

// Only ids with a slash stay: "EST" is dropped, "Asia/Tokyo" is kept.
QStringList sorted_area_zones(const QStringList& ids) {
    QStringList zones = ids.filter("/");
    zones.sort();
    zones.removeDuplicates();
    return zones;
}

} // namespace

QStringList get_all_iana_timezones() {
    QStringList known;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds())
        known.append(QString::fromUtf8(id));
    const QStringList zones = sorted_area_zones(known);
    return zones.isEmpty() ? sorted_area_zones(load_bundled_iana_timezones()) : zones;
}

QStringList load_bundled_iana_timezones() {
    const auto content = read_file(asset_folders().packaged + "/iana_timezones.txt");
    QStringList ids;
    for (const QString& line : QString::fromUtf8(content.value_or(QByteArray())).split('\n')) {
        if (const QString id = line.trimmed(); !id.isEmpty() && !id.startsWith('#'))
            ids.append(id);
    }
    return ids;
}

QString format_utc_offset(int offset_seconds) {
    // The sign is taken from the seconds, since the hours may be zero: -1800 gives "UTC-00:30".
    const int minutes = std::abs(offset_seconds) / 60;
    return format_text("UTC{}{:02}:{:02}", offset_seconds < 0 ? '-' : '+', minutes / 60,
                       minutes % 60);
}

QString zone_display_label(const QString& zone_id, EpochSeconds now) {
    const QString id = zone_id_from_text(zone_id);
    if (id == SYSTEM_ZONE_ID)
        return "System Local";
    if (id == UTC_ZONE_ID)
        return "UTC";
    const auto local_time = id.isEmpty() ? std::nullopt : datetime_for_zone_id(now, id);
    if (!local_time)
        return id;
    return format_text("{} ({})", id, format_utc_offset(local_time->offsetFromUtc()));
}

QString zone_id_from_text(const QString& text) {
    const QString lower = trimmed_lower(text);
    if (QStringList{"system", "system local", "local", "default"}.contains(lower))
        return SYSTEM_ZONE_ID;
    if (QStringList{"utc", "gmt", "z"}.contains(lower))
        return UTC_ZONE_ID;
    // "Asia/Tokyo (UTC+09:00)" is cut at the opening and leaves "Asia/Tokyo"; text without it
    // stays whole.
    return text.trimmed().section(OFFSET_OPENING, 0, 0).trimmed();
}

} // namespace morvane
