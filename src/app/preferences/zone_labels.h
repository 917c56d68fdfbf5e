// The time zones that the general settings offer, and the labels under which they are listed.
#pragma once

#include "base/core/time_units.h"

#include <QString>
#include <QStringList>

namespace morvane {

inline const QString UTC_ZONE_ID = "utc";
inline const QStringList COMMON_ZONE_IDS = {"Asia/Tehran", "Asia/Tokyo", "Europe/London",
                                            "America/New_York"};

// The "Area/City" names that the system knows, or else those that ship with the program; sorted.
QStringList get_all_iana_timezones();
QStringList load_bundled_iana_timezones();

// "UTC+03:30"
QString format_utc_offset(int offset_seconds);

// "Asia/Tokyo (UTC+09:00)", with the offset at the given time. An unknown id is its own label.
QString zone_display_label(const QString& zone_id, EpochSeconds now);
// The id for a label or for what the user typed. Whether such a zone exists is not checked.
QString zone_id_from_text(const QString& text);

} // namespace morvane
