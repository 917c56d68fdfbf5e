// Turns the zone texts that users type and files hold into time zones.
#pragma once

#include "base/core/time_units.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace morvane {

inline const QString SYSTEM_ZONE_ID = "system";

struct ResolvedZone {
    QString id; // "system", "UTC", "fixed:+03:30" or an IANA name
    QTimeZone zone;

    bool valid() const { return zone.isValid(); }
};

// Reads "system" (also "local", "default" or nothing), "UTC" (also "gmt" or "z"), an offset such as
// "+3:30", "UTC-0500" or "fixed:+03:30", or an IANA name. A trailing " (UTC+01:00)" label is
// ignored. An unknown name gives the id "system" and no zone. A named zone's file is read the first
// time only; resolve once and keep the zone where many times are converted all the same.
ResolvedZone resolve_zone_id(const QString& text);

// "fixed:+03:30" for 12600.
QString fixed_offset_zone_id(int offset_seconds);

// The instant on the zone's clock. Nothing for an unknown zone, or outside the years 1 to 9999.
std::optional<QDateTime> datetime_for_zone_id(EpochSeconds time, const QString& zone_id);
std::optional<QDateTime> datetime_in_zone(EpochSeconds time, const QTimeZone& zone);

} // namespace morvane
