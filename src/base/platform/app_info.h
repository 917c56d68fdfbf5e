// The name and version of the application, and the constants that it is built with.
#pragma once

#include <QString>

namespace morvane {

inline const QString APP_NAME = "Morvane";

// Minutes between two checks for updates and public messages.
inline constexpr int CHECK_PUBLIC_MESSAGE = 2;

// The version that this program was built as.
extern const QString APP_VERSION;

} // namespace morvane
