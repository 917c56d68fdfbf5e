/*
 * Reads timeframe codes in two ways: by lookup in the fixed table, or by splitting a code into a
 * unit and a count.
 */
#include "data/market/timeframe.h"

#include "base/core/text.h"

#include <algorithm>
#include <limits>

namespace morvane {
namespace {

// "MN" stands before "M", which is a prefix of it.
constexpr std::array<TimeframeLength, 5> UNITS{{
    {"MN", 30 * 86400},
    {"M", 60},
    {"H", 3600},
    {"D", 86400},
    {"W", 604800},
}};

} // namespace

QString normalized_timeframe(const QString& timeframe, const QString& fallback) {
    QString code = timeframe.trimmed();
    if (code.isEmpty())
        code = fallback.trimmed();
    return code.isEmpty() ? QStringLiteral("M1") : code.toUpper();
}

bool is_supported_timeframe(const QString& timeframe) {
    // Works because each length in the table is positive, so 0 can only be the fallback.
    return timeframe_seconds(timeframe, 0) > 0;
}

int timeframe_seconds(const QString& timeframe, int fallback) {
    const QStringView code = QStringView(timeframe).trimmed();
    for (const TimeframeLength& known : TIMEFRAME_SECONDS) {
        if (code.compare(QLatin1String(known.code), Qt::CaseInsensitive) == 0)
            return known.seconds;
    }
    return fallback;
}

int timeframe_minutes(const QString& timeframe) {
    return timeframe_seconds(timeframe) / 60;
}

// "H3" is 3 * 3600 = 10800 seconds. A missing count means 1, and a count below 1 is raised to 1,
// so "M0" gives 60.
int parse_timeframe_seconds(const QString& timeframe, int fallback) {
    const QString code = trimmed_upper(timeframe);
    for (const TimeframeLength& unit : UNITS) {
        const QLatin1String prefix(unit.code);
        if (!code.startsWith(prefix))
            continue;
        const QString digits = code.mid(prefix.size());
        bool readable = true;
        const int count = digits.isEmpty() ? 1 : digits.toInt(&readable);
        // Dividing first keeps the product below within an int: with 2592000 seconds a month,
        // "MN828" fits and "MN829" takes the fallback.
        if (!readable || count > std::numeric_limits<int>::max() / unit.seconds)
            return fallback;
        return std::max(1, count) * unit.seconds;
    }
    return fallback;
}

} // namespace morvane
