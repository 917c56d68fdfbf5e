// The style sheets of a chart panel's controls. They have their own colours, made to sit on a
// chart, and do not follow the application's theme tokens.
#pragma once

#include "base/theming/theme_mode.h"

#include <QString>

namespace morvane {

QString header_style(ThemeMode theme);
QString bottom_bar_style(ThemeMode theme);
QString trade_panel_style(ThemeMode theme);

struct StyleColor {
    const char* name;
    const char* light;
    const char* dark;
};

// Replaces each "${name}" in the rules by that colour.
QString fill_colors(QString rules, std::initializer_list<StyleColor> colors, ThemeMode theme);

} // namespace morvane
