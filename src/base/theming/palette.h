// The palette and the font of the application, for everything that the style sheet leaves to Qt.
#pragma once

#include "base/theming/theme_mode.h"

#include <QFont>
#include <QPalette>

namespace morvane {

QPalette palette_for(ThemeMode mode);

// Inter where it is installed, else the nearest sans-serif family.
QFont interface_font();

} // namespace morvane
