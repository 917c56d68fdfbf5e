/*
 * Finds recorded CSV files in the configured folder and parses them line by line into bars.
 */
#include "support/recorded_bars.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <ctime>

namespace morvane {

QString recorded_bars_file(const QString& name) {
    const QString path = QDir(MORVANE_RECORDED_BARS_DIR).filePath(name);
    return QFile::exists(path) ? path : QString();
}

std::vector<RecordedBar> read_recorded_bars(const QString& name) {
    std::vector<RecordedBar> bars;
    QFile file(recorded_bars_file(name));
    // A missing file comes back as an empty name, which ends in an empty list.
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return bars;

    while (!file.atEnd()) {
        std::tm time{};
        RecordedBar bar{};
        const int fields =
            std::sscanf(file.readLine().constData(), "%d.%d.%d,%d:%d,%lf,%lf,%lf,%lf,%lf",
                        &time.tm_year, &time.tm_mon, &time.tm_mday, &time.tm_hour, &time.tm_min,
                        &bar.open, &bar.high, &bar.low, &bar.close, &bar.volume);
        // A line that does not yield all ten values, such as a heading, is passed over.
        if (fields != 10)
            continue;
        // std::tm counts years from 1900 and months from zero, so 2016.05 becomes 116 and 4.
        time.tm_year -= 1900;
        time.tm_mon -= 1;
        // Reads the fields as UTC, so the broker's clock time is kept unshifted in any local time
        // zone.
        bar.broker_time = timegm(&time);
        bars.push_back(bar);
    }
    return bars;
}

} // namespace morvane
