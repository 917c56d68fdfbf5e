// The user's settings for the trading sessions and the period separators, kept in a file.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace morvane {

inline constexpr char DEFAULT_SESSIONS_ZONE[] = "fixed:+03:30";

// A file may leave out either.
struct SessionColorSetting {
    QString color;
    std::optional<double> opacity;

    bool operator==(const SessionColorSetting&) const = default;
};

// "HH:MM" under the keys "AsiaStart" to "NyEnd", stored as typed.
using SessionHourTexts = QMap<QString, QString>;

struct SessionsSettings {
    bool automatic = true; // The hours come from the server.
    bool show_times = true;
    QString base_tz = DEFAULT_SESSIONS_ZONE; // The zone in which the hours are written.
    SessionHourTexts times;
    QMap<QString, SessionColorSetting> colors = {
        {"asia", {"#FACC15", 0.1}},      {"london", {"#22C55E", 0.1}},
        {"ny", {"#EF4444", 0.1}},        {"day_sep", {"#FFB6C1", 0.35}},
        {"week_sep", {"#A855F7", 0.45}}, {"month_sep", {"#800080", 0.45}},
    };

    // Whatever the record lacks keeps its default. A stored colour replaces its entry whole.
    static SessionsSettings from_json(const Json& record);
    Json to_json() const;

    bool operator==(const SessionsSettings&) const = default;
};

SessionHourTexts session_hour_texts(const Json& times);
bool has_any_hour(const SessionHourTexts& times);

QString sessions_settings_file();
// The defaults when the file is missing or damaged.
SessionsSettings load_sessions_settings();
// What the file holds for these settings.
QByteArray sessions_settings_content(const SessionsSettings& settings);
Result<> save_sessions_settings(const SessionsSettings& settings);

} // namespace morvane
