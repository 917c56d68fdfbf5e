// The timeframe codes ("M1" to "W1") and their lengths.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace morvane {

struct TimeframeLength {
    const char* code;
    int seconds;
};

inline constexpr std::array<TimeframeLength, 9> TIMEFRAME_SECONDS{{
    {"M1", 60},
    {"M5", 300},
    {"M15", 900},
    {"M30", 1800},
    {"H1", 3600},
    {"H2", 7200},
    {"H4", 14400},
    {"D1", 86400},
    {"W1", 604800},
}};

inline constexpr auto VALID_TIMEFRAME_MINUTES = [] {
    std::array<int, TIMEFRAME_SECONDS.size()> minutes{};
    for (std::size_t i = 0; i < minutes.size(); ++i)
        minutes[i] = TIMEFRAME_SECONDS[i].seconds / 60;
    return minutes;
}();

// The codes in display order.
inline const QStringList SUPPORTED_TIMEFRAMES = [] {
    QStringList codes;
    for (const TimeframeLength& timeframe : TIMEFRAME_SECONDS)
        codes.append(QString::fromLatin1(timeframe.code));
    return codes;
}();

// Trimmed and upper-cased. A blank code takes the fallback, and a blank fallback "M1".
QString normalized_timeframe(const QString& timeframe, const QString& fallback = {});

// These accept any case and surrounding blanks, and know the nine supported codes only.
bool is_supported_timeframe(const QString& timeframe);
int timeframe_seconds(const QString& timeframe, int fallback = 60);
int timeframe_minutes(const QString& timeframe);

// Also reads codes outside the table: M<n>, H<n>, D<n>, W<n> and MN<n> (30 days a month).
int parse_timeframe_seconds(const QString& timeframe, int fallback = 60);

} // namespace morvane
