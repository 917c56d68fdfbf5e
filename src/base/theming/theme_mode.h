// The two looks of the application, and the words for them in files and settings.
#pragma once

#include <QString>

namespace morvane {

enum class ThemeMode { Dark, Light };

// "light", trimmed and in any case, is the light mode; every other text is the dark one.
inline ThemeMode theme_mode_from_text(const QString& text) {
    const bool light = text.trimmed().compare("light", Qt::CaseInsensitive) == 0;
    return light ? ThemeMode::Light : ThemeMode::Dark;
}

inline QString theme_mode_name(ThemeMode mode) {
    return mode == ThemeMode::Light ? "light" : "dark";
}

} // namespace morvane
