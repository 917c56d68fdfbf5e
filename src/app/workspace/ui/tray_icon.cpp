#include "app/workspace/ui/tray_icon.h"

#include <QSystemTrayIcon>
#include <QWidget>

#ifdef QT_DBUS_LIB
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#endif

namespace morvane {
namespace {

// Where the tray is a D-Bus service, Qt hands messages on to the desktop's notification server, and
// most of those read the text as markup. Every other balloon shows it as it is.
bool messages_are_read_as_markup() {
#ifdef QT_DBUS_LIB
    constexpr int ANSWER_TIMEOUT_MS = 250;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.interface()->isServiceRegistered("org.kde.StatusNotifierWatcher").value())
        return false;
    const QString server = "org.freedesktop.Notifications";
    const QDBusReply<QStringList> capabilities =
        bus.call(QDBusMessage::createMethodCall(server, "/org/freedesktop/Notifications", server,
                                                "GetCapabilities"),
                 QDBus::Block, ANSWER_TIMEOUT_MS);
    // A server that is only just starting is taken for the common kind.
    return !capabilities.isValid() || capabilities.value().contains("body-markup");
#else
    return false;
#endif
}

} // namespace

TrayIcon::TrayIcon(const QWidget& window, QIcon fallback)
    : _window(window), _fallback(std::move(fallback)) {}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::show_message(const QString& title, const QString& text, Millis duration) {
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    _ensure_tray();
    _tray->showMessage(title, _escapes_text ? text.toHtmlEscaped() : text,
                       QSystemTrayIcon::Information, static_cast<int>(duration.count()));
    return true;
}

void TrayIcon::_ensure_tray() {
    if (_tray)
        return;
    const QIcon icon = _window.windowIcon();
    _tray = std::make_unique<QSystemTrayIcon>(icon.isNull() ? _fallback : icon);
    _tray->show();
    _escapes_text = messages_are_read_as_markup();
}

} // namespace morvane
