// The window's periodic check for updates: every few minutes, and once soon after start. A newer
// version turns the badge on and is announced in the tray once per version. Each round hands over
// to the public messages when its check has answered.
#pragma once

#include "app/update/update_manager.h"
#include "base/core/scheduler.h"

#include <QIcon>
#include <QObject>
#include <functional>

namespace morvane {

class SettingsFile;
class TrayIcon;

class UpdateChecks : public QObject {
    Q_OBJECT

public:
    using TokenSource = std::function<QString()>;

    UpdateChecks(QString site_base, QString data_folder, TokenSource token,
                 SettingsFile& settings_file, TrayIcon& tray, Scheduler& scheduler);

    // The first round comes 2.5 s later, then one every `minutes`.
    void start(int minutes);
    static constexpr Millis SHUTDOWN_WAIT = 6500ms;

    // Waits for the manager's worker at most `wait`, and tells whether it has ended.
    bool stop(Millis wait = SHUTDOWN_WAIT);

    void run_periodic_checks();
    UpdateManager& manager() { return _manager; }
    const QIcon& badge_icon() const { return _update_badge_icon; }

Q_SIGNALS:
    void badge_changed(bool on);
    void public_messages_due();

private:
    void _silent_check_update();
    void _on_silent_update_checked(const UpdateInfo& info);
    void _on_silent_update_failed();
    void _hand_over();
    void _notify_update_available(const UpdateInfo& info);

    QString _site_base;
    TokenSource _token;
    SettingsFile& _settings_file;
    TrayIcon& _tray;
    Scheduler& _scheduler;
    UpdateManager _manager;
    QIcon _update_badge_icon;
    Timer _check_timer;
    Timer _first_round;
    bool _pending_public_after_update = false;
};

// A red dot on a transparent 10 by 10 image.
QIcon make_red_dot_icon();

} // namespace morvane
