// Lets the user sign in anew. Everything that talks to the servers was built for the old login, so
// a new one restarts the program.
#pragma once

#include <QStringList>

class QWidget;

namespace morvane {

class Scheduler;
class StateRepository;
class UserPrompts;

void open_authentication(StateRepository& state, Scheduler& scheduler, UserPrompts& prompts,
                         QWidget& window);

// Starts the new instance, then closes the window, which shuts this one down in order. When the
// start fails this one stays.
void restart_app(const QString& program, const QStringList& arguments, UserPrompts& prompts,
                 QWidget& window);

} // namespace morvane
