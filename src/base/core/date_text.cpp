#include "base/core/date_text.h"

#include <QDateTime>
#include <QLocale>
#include <iterator>

namespace morvane {

namespace {

// "yyyy-MM-dd HH:mm:ss", the tables' pattern, written digit by digit: a table of trades formats
// thousands of these at a time, and the locale reads the pattern again for each.
QString full_time_text(const QDate& date, const QTime& time) {
    const int fields[] = {date.year(), date.month(),  date.day(),
                          time.hour(), time.minute(), time.second()};
    const char separators[] = "-- ::";
    QChar text[19];
    int at = 0;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        int value = fields[i];
        const int digits = i == 0 ? 4 : 2;
        for (int d = digits - 1; d >= 0; --d, value /= 10)
            text[at + d] = QChar(u'0' + value % 10);
        at += digits;
        if (i + 1 < std::size(fields))
            text[at++] = QChar::fromLatin1(separators[i]);
    }
    return QString(text, at);
}

} // namespace

QString date_time_text(const QDateTime& time, const QString& pattern) {
    if (pattern == u"yyyy-MM-dd HH:mm:ss" && time.isValid()) {
        const QDate date = time.date();
        if (date.year() >= 1000 && date.year() <= 9999)
            return full_time_text(date, time.time());
    }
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
