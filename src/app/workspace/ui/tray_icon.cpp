#include "app/workspace/ui/tray_icon.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace morvane {

TrayIcon::TrayIcon(const QWidget& window) : _window(window) {}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::show_message(const QString& title, const QString& text, Millis duration) {
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    if (!_tray) {
        _tray = std::make_unique<QSystemTrayIcon>(_window.windowIcon());
        _tray->show();
    }
    _tray->showMessage(title, text, QSystemTrayIcon::Information,
                       static_cast<int>(duration.count()));
    return true;
}

} // namespace morvane
