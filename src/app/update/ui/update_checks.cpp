#include "app/update/ui/update_checks.h"

#include "app/workspace/ui/tray_icon.h"
#include "base/core/trace.h"
#include "data/settings/settings_file.h"

#include <QPainter>
#include <QPixmap>

namespace morvane {
namespace {

constexpr Millis FIRST_ROUND = 2500ms;
constexpr Millis TRAY_NOTICE = 10000ms;

} // namespace

QIcon make_red_dot_icon() {
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(255, 0, 0));
    painter.setBrush(QColor(255, 0, 0));
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    painter.end();
    return QIcon(pixmap);
}

UpdateChecks::UpdateChecks(QString site_base, QString data_folder, TokenSource token,
                           SettingsFile& settings_file, TrayIcon& tray, Scheduler& scheduler)
    : _site_base(std::move(site_base)),
      _token(std::move(token)),
      _settings_file(settings_file),
      _tray(tray),
      _scheduler(scheduler),
      _manager(update_manifest_url(_site_base), data_folder),
      _update_badge_icon(make_red_dot_icon()),
      _check_timer(scheduler),
      _first_round(scheduler) {
    connect(&_manager, &UpdateManager::checked, this, &UpdateChecks::_on_silent_update_checked);
    connect(&_manager, &UpdateManager::failed, this, &UpdateChecks::_on_silent_update_failed);
}

void UpdateChecks::start(int minutes) {
    const Millis interval = std::chrono::minutes(std::max(minutes, 1));
    _pending_public_after_update = false;
    _check_timer.start_repeating(interval, [this] { run_periodic_checks(); });
    _first_round.start(FIRST_ROUND, [this] { run_periodic_checks(); });
}

bool UpdateChecks::stop(Millis wait) {
    _check_timer.stop();
    _first_round.stop();
    _pending_public_after_update = false;
    _manager.shutdown(wait);
    return !_manager.is_busy();
}

void UpdateChecks::run_periodic_checks() {
    if (_manager.is_busy()) {
        Q_EMIT public_messages_due();
        return;
    }
    _pending_public_after_update = true;
    _silent_check_update();
    if (!_manager.is_busy()) {
        _pending_public_after_update = false;
        Q_EMIT public_messages_due();
    }
}

void UpdateChecks::_silent_check_update() {
    if (const QString manifest = update_manifest_url(_site_base); !manifest.isEmpty())
        _manager.set_manifest_url(manifest);
    _manager.set_user_token(_token());
    _manager.check();
}

void UpdateChecks::_on_silent_update_checked(const UpdateInfo& info) {
    Q_EMIT badge_changed(info.available);
    if (info.available && _settings_file.get_last_notified_update_version().trimmed() !=
                              info.latest_version.trimmed()) {
        _notify_update_available(info);
        _settings_file.set_last_notified_update_version(
            info.latest_version, this, [](const Result<>& remembered) {
                succeeded_or_traced("remember the announced update", remembered);
            });
    }
    _hand_over();
}

void UpdateChecks::_on_silent_update_failed() {
    _hand_over();
}

void UpdateChecks::_hand_over() {
    if (!_pending_public_after_update)
        return;
    _pending_public_after_update = false;
    _scheduler.post(this, [this] { Q_EMIT public_messages_due(); });
}

void UpdateChecks::_notify_update_available(const UpdateInfo& info) {
    QString text = "New update available: " + info.latest_version;
    if (!info.notes.isEmpty())
        text += '\n' + info.notes;
    _tray.show_message("Morvane Update", text, TRAY_NOTICE);
}

} // namespace morvane
