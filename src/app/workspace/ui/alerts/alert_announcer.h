// Tells the trader that an alert has fired: with the chosen sound, and in the system tray or,
// without one, on a chart.
#pragma once

#include "chart/alerts/alert_ringer.h"

namespace morvane {

class Settings;
class StatusMessages;
class TrayIcon;
struct AlertNotice;

class AlertAnnouncer {
public:
    AlertAnnouncer(AlertSoundOutput& sounds, const Settings& settings, TrayIcon& tray,
                   StatusMessages& status, const Clock& clock, Scheduler& scheduler);

    void announce(const AlertNotice& notice);

private:
    AlertRinger _ringer;
    const Settings& _settings;
    TrayIcon& _tray;
    StatusMessages& _status;
};

} // namespace morvane
