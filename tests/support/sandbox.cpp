/*
 * Replaces the parts of the environment that would tie a test to the user's session, and restores
 * single variables at the end of a scope.
 */
#include "support/sandbox.h"

#include <QProcessEnvironment>

namespace morvane {

Sandbox::Sandbox() {
    if (!_home.isValid())
        qFatal("Cannot create a temporary home folder");

    for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
        if (name.startsWith("MORVANE_") || name.startsWith("XDG_") ||
            name.endsWith("_proxy", Qt::CaseInsensitive))
            qunsetenv(qPrintable(name));
    }
    qputenv("HOME", _home.path().toUtf8());
    // Has to follow the loop, which removes every XDG_ variable.
    qputenv("XDG_RUNTIME_DIR", _home.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("TZ", "UTC");
}

// Keeps the name as a pointer, so the text must outlive this object.
ScopedEnvironment::ScopedEnvironment(const char* name, const QByteArray& value)
    : _name(name), _before(qgetenv(name)) {
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    // A null value means that the variable was not set, unlike one that was set but empty.
    if (_before.isNull())
        qunsetenv(_name);
    else
        qputenv(_name, _before);
}

} // namespace morvane
