// Leaves the applied theme in the data folder, where whoever works on the look can read it.
#pragma once

#include "base/theming/theme_mode.h"

namespace morvane {

// Writes `last_stylesheet.qss` and `last_theme_tokens.json` on a thread of its own, soon after. The
// program never reads them, so a failure is only traced; and it leaves the making of the data
// folder to start-up.
void record_theme(ThemeMode mode);

} // namespace morvane
