#include "base/core/date_text.h"

#include <QDateTime>
#include <QLocale>

namespace morvane {

QString date_time_text(const QDateTime& time, const QString& pattern) {
    return QLocale::c().toString(time, pattern);
}

QString utc_text(EpochSeconds time, const QString& pattern) {
    return date_time_text(QDateTime::fromSecsSinceEpoch(time, Qt::UTC), pattern);
}

QString local_text(EpochSeconds time, const QString& pattern) {
    return date_time_text(QDateTime::fromSecsSinceEpoch(time), pattern);
}

QString iso_utc_text(EpochMillis time) {
    return QDateTime::fromMSecsSinceEpoch(time, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace morvane
