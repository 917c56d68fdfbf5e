// What a chart shows of the trading sessions and of the starts of days, weeks and months.
#pragma once

#include "base/core/json_fwd.h"

#include <QColor>
#include <QString>
#include <optional>

namespace morvane {

// Clock times as "HH:MM". A session whose times cannot be read is not shown.
struct SessionHours {
    QString start;
    QString end;

    bool operator==(const SessionHours&) const = default;
};

struct SessionTimes {
    SessionHours asia;
    SessionHours london;
    SessionHours ny;

    // From the keys "AsiaStart" to "NyEnd" of the settings file and of the server's answer.
    static SessionTimes from_json(const Json& times);

    bool operator==(const SessionTimes&) const = default;
};

// What is not set takes the default of its session or separator.
struct SessionInk {
    std::optional<QColor> color;
    std::optional<double> opacity;

    bool operator==(const SessionInk&) const = default;
};

struct SessionColors {
    SessionInk asia;
    SessionInk london;
    SessionInk ny;
    SessionInk day_sep;
    SessionInk week_sep;
    SessionInk month_sep;

    static SessionColors from_json(const Json& colors);

    bool operator==(const SessionColors&) const = default;
};

struct SeparatorSwitches {
    bool day = false;
    bool week = false;
    bool month = false;

    bool operator==(const SeparatorSwitches&) const = default;
};

struct SessionsConfig {
    bool enabled = false; // the session boxes
    SeparatorSwitches separators;
    SessionTimes times;
    SessionColors colors;
    bool show_times = true; // the labels of boxes and separators
    // The zone of `times`; UTC when empty or unknown.
    QString sessions_tz;
    // The zone in which periods start; that of the sessions when empty or unknown.
    QString calendar_tz;

    bool shows_anything() const { return enabled || separators != SeparatorSwitches{}; }

    bool operator==(const SessionsConfig&) const = default;
};

} // namespace morvane
