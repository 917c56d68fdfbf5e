// Loads the line icons and tints them, so that one drawing serves both themes at any size.
#pragma once

#include "base/theming/theme_mode.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace morvane {

// Icons are named without an extension and found by `resolve_icon_asset`, as ".svg" and then as
// ".png". Bitmaps keep their own colours. A name that has no file gives a null icon.
QIcon tinted_icon(const QString& name, const QColor& color);

// The icon in the theme's icon colour. In the dark mode a file with "_gold" after the name, where
// there is one, is shown as it is drawn instead.
QIcon themed_icon(const QString& name, ThemeMode mode);

// The first of several names that has a file.
QIcon first_themed_icon(const QStringList& names, ThemeMode mode);

} // namespace morvane
