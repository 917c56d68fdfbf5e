// Keeps one chart's sessions overlay settings, and sees to it that sessions which are switched on
// have their times.
#pragma once

#include "app/panel/session_switch.h"
#include "chart/overlays/sessions_config.h"

#include <QObject>

namespace morvane {

class SessionTimesSource;

class PanelSessions : public QObject {
    Q_OBJECT

public:
    explicit PanelSessions(SessionTimesSource& source);

    const SessionsConfig& config() const { return _config; }

    // Changes this chart alone.
    void set_switch(SessionSwitch which, bool on);
    // Takes the content of the sessions settings file. The switches stay, and so do the times and
    // their zone where the settings have none.
    void apply_sessions_settings(const Json& settings);
    // The broker's zone, in which days, weeks and months begin.
    void set_calendar_zone(const QString& zone_id);

Q_SIGNALS:
    void switched(morvane::SessionSwitch which, bool on);
    void config_changed(const morvane::SessionsConfig& config);

private:
    void _on_fresh_times(const SessionTimes& times);
    void _adopt(const SessionsConfig& config);

    SessionTimesSource& _source;
    SessionsConfig _config;
    bool _automatic = true;
};

} // namespace morvane
