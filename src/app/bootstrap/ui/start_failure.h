// The message box with which a start that cannot go on says why.
#pragma once

#include <QString>

namespace morvane {

// Returns when the user has closed it.
void show_start_failure(const QString& title, const QString& text);

} // namespace morvane
