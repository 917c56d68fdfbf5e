// The chart's palette as the colour texts that go into styles.
#pragma once

#include "base/theming/theme_mode.h"

#include <QString>

namespace morvane::drawings {

struct DrawingColors {
    QString stroke; // What most tools draw with.
    QString text;
    QString accent;
    QString selection;
    QString bull;
    QString bear;
};

const DrawingColors& drawing_colors(ThemeMode theme);

} // namespace morvane::drawings
