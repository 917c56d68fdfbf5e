// The looks that the settings dialogs lay over the application's theme.
#pragma once

#include "base/theming/theme_mode.h"

#include <QString>

namespace morvane {

QString settings_dialog_style(ThemeMode mode);
QString chart_properties_style(ThemeMode mode);

} // namespace morvane
