// Finds the trading sessions and the starts of calendar periods in a run of bars.
#pragma once

#include "chart/overlays/sessions_config.h"
#include "chart/series/candle.h"

#include <QTimeZone>
#include <optional>
#include <vector>

namespace morvane {

// Minutes after midnight, from "HH:MM".
std::optional<int> parse_session_time_minutes(const QString& text);

// One session of one day: its bars are those whose open time lies within its hours.
struct SessionBox {
    EpochSeconds start_time = 0; // the open time of the first bar
    EpochSeconds end_time = 0;   // and of the last
    double high = 0.0;
    double low = 0.0;
    QColor color;
    int fill_alpha = 0;
    QString label;
};

enum class Period { Day, Week, Month };

// The settings, read once, as questions about bars.
class SessionCalendar {
public:
    explicit SessionCalendar(const SessionsConfig& config = {});

    // In the order of their first bars; none while the boxes are switched off.
    std::vector<SessionBox> boxes(CandleSpan bars) const;

    // The positions of the bars that start a period; none while its separator is switched off.
    // Nothing is known of the time before the first bar, so that one never does.
    std::vector<std::size_t> period_starts(CandleSpan bars, Period period) const;
    QString separator_label(EpochSeconds time, Period period) const;
    QColor separator_color(Period period) const;

private:
    struct Session {
        int start_minute = 0;
        int length_minutes = 0;
        SessionBox look;
    };

    void _add_session(const QString& word, const SessionHours& hours, const SessionInk& ink,
                      const QColor& default_color);

    SessionsConfig _config;
    QTimeZone _sessions_zone;
    QTimeZone _calendar_zone;
    std::vector<Session> _sessions;
};

// `part` of `bars`, widened so far that every session it touches is whole and its first bar has a
// predecessor. This keeps the work for a frame independent of how many bars are held.
CandleSpan with_whole_sessions(CandleSpan bars, CandleSpan part);

} // namespace morvane
