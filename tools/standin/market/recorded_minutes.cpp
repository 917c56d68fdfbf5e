/*
 * Reads one-minute bars from a comma-separated file and serves them a day at a time.
 * read_minutes_file stops at the first bad line and names it, so a caller gets the whole recording
 * or an error. Its strict time order is what lets minutes_of find a day by binary search.
 */
#include "standin/market/recorded_minutes.h"

#include "base/core/files.h"
#include "base/core/numbers.h"
#include "base/core/text.h"

#include <QDateTime>
#include <algorithm>

namespace morvane::standin {
namespace {

constexpr qint64 MAX_FILE_BYTES = qint64{512} * 1024 * 1024;

// The cells of a line in file order. COLUMN_COUNT stands last and so equals 7.
enum Column { DATE, TIME, OPEN, HIGH, LOW, CLOSE, VOLUME, COLUMN_COUNT };

std::optional<BrokerSeconds> read_open_time(QString date_text, const QString& time_text) {
    const QDate date = QDate::fromString(date_text.replace('.', '-'), Qt::ISODate);
    const QTime time = QTime::fromString(time_text, Qt::ISODate);
    if (!date.isValid() || !time.isValid() || time.second() != 0)
        return std::nullopt;
    // The broker's wall time is read as if it were UTC, which yields broker seconds and keeps the
    // machine's time zone out of it.
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

std::optional<BrokerBar> read_minute(const QString& line) {
    const QStringList cells = line.split(',');
    if (cells.size() != COLUMN_COUNT)
        return std::nullopt;
    const auto open_ts = read_open_time(cells[DATE], cells[TIME]);
    const auto open = parse_number(cells[OPEN]);
    const auto high = parse_number(cells[HIGH]);
    const auto low = parse_number(cells[LOW]);
    const auto close = parse_number(cells[CLOSE]);
    const auto volume = parse_integer(cells[VOLUME]);
    if (!open_ts || !open || !high || !low || !close || !volume)
        return std::nullopt;
    // Open and close must lie within the range: an open of 1.10 and a close of 1.20 with a high of
    // 1.15 are refused.
    if (*low > std::min(*open, *close) || *high < std::max(*open, *close) || *volume < 0)
        return std::nullopt;
    return BrokerBar{*open_ts, *open, *high, *low, *close, *volume};
}

} // namespace

MinuteSource::Days RecordedMinutes::days(BrokerSeconds) const {
    // Needs at least one minute, which read_minutes_file ensures for the lists it returns.
    return {period_start(_minutes.front().open_ts, SECONDS_PER_DAY),
            period_start(_minutes.back().open_ts, SECONDS_PER_DAY)};
}

std::vector<BrokerBar> RecordedMinutes::minutes_of(BrokerSeconds day_start) const {
    const auto first_from = [this](BrokerSeconds time) {
        return std::ranges::lower_bound(_minutes, time, {}, &BrokerBar::open_ts);
    };
    // The end is exclusive, so midnight belongs to the next day. A day without minutes gives two
    // equal positions and an empty list.
    return {first_from(day_start), first_from(day_start + SECONDS_PER_DAY)};
}

Result<std::vector<BrokerBar>> read_minutes_file(const QString& path) {
    const Result<QByteArray> content = read_file(path, MAX_FILE_BYTES);
    if (!content)
        return fail(content.error());

    std::vector<BrokerBar> minutes;
    int line_number = 0;
    for (const QString& raw_line : QString::fromUtf8(*content).split('\n')) {
        // Counts blank lines too, so that the number in an error matches the file.
        ++line_number;
        const QString line = raw_line.trimmed();
        if (line.isEmpty())
            continue;
        const std::optional<BrokerBar> minute = read_minute(line);
        if (!minute)
            return fail(format_text("{}, line {}: not a one-minute bar.", path, line_number));
        // Refuses a repeated time as well as an earlier one.
        if (!minutes.empty() && minute->open_ts <= minutes.back().open_ts)
            return fail(format_text("{}, line {}: out of order.", path, line_number));
        minutes.push_back(*minute);
    }
    if (minutes.empty())
        return fail(format_text("{} holds no bars.", path));
    return minutes;
}

} // namespace morvane::standin
