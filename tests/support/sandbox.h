// Keeps a test or benchmark process away from the user's home, display, keyring and settings.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace morvane {

// Construct it first in `main`, before the application object.
class Sandbox {
public:
    Sandbox();

private:
    QTemporaryDir _home;
};

// Sets an environment variable for the length of a scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value);
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();

private:
    const char* _name;
    QByteArray _before;
};

} // namespace morvane
