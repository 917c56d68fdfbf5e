// Dates and times as text, the same in every locale. Patterns are those of QDateTime::toString.
#pragma once

#include "base/core/time_units.h"

#include <QString>

class QDateTime;

namespace morvane {

QString date_time_text(const QDateTime& time, const QString& pattern);
QString utc_text(EpochSeconds time, const QString& pattern = "yyyy-MM-dd HH:mm:ss");
QString local_text(EpochSeconds time, const QString& pattern = "yyyy-MM-dd HH:mm:ss");

// "2026-01-02T03:04:05.678Z"
QString iso_utc_text(EpochMillis time);

} // namespace morvane
