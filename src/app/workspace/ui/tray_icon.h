// The program's one icon in the system tray, for whatever has news while the window may be hidden.
// It appears with the first message.
#pragma once

#include "base/core/time_units.h"

#include <QIcon>
#include <QString>
#include <memory>

class QSystemTrayIcon;
class QWidget;

namespace morvane {

class TrayIcon {
public:
    // The tray shows the window's icon, or the fallback when the window has none: a tray entry
    // without an icon is not shown at all.
    explicit TrayIcon(const QWidget& window, QIcon fallback = {});
    ~TrayIcon();

    // The text is shown as it is, never as markup.
    // False when the desktop has no tray that shows messages. It may have one by the next call.
    bool show_message(const QString& title, const QString& text, Millis duration);

private:
    void _ensure_tray();

    const QWidget& _window;
    QIcon _fallback;
    std::unique_ptr<QSystemTrayIcon> _tray;
    bool _escapes_text = false;
};

} // namespace morvane
