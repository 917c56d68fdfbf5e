// Gives the whole application the look of a theme mode.
#pragma once

#include "base/theming/theme_mode.h"

class QApplication;

namespace morvane {

// Sets the style, font, palette and style sheet, and restyles every widget that already exists.
// Restyling is slow, so asking again for the mode that is applied does nothing.
void apply_theme(QApplication& application, ThemeMode mode);

// The mode applied last; dark before the first `apply_theme`.
ThemeMode applied_theme_mode();

} // namespace morvane
