// The named colours of a theme, from which the palette and the style sheet are made.
#pragma once

#include "base/theming/theme_mode.h"

#include <QColor>

namespace morvane {

struct ThemeTokens {
    // Backgrounds.
    QColor window;      // windows, dialogs and docks
    QColor chrome;      // menu bar, tool bars, status bar, dock titles and table headers
    QColor surface;     // tables, lists and input fields
    QColor surface_alt; // every other row
    QColor popup;       // menus, drop-down lists and tool tips

    // Buttons, and the washes laid over a flat item.
    QColor control;
    QColor control_hover;
    QColor control_pressed;
    QColor hover;
    QColor selection;

    // Lines.
    QColor divider;
    QColor border;
    QColor border_strong;
    QColor focus;
    QColor accent_border;

    // Text and icons.
    QColor text;
    QColor text_muted;
    QColor text_disabled;
    QColor link;
    QColor icon;

    // The main action and whatever is switched on.
    QColor accent;
    QColor accent_hover;
    QColor accent_soft;
    QColor on_accent;

    // Meaning: profit and success, loss and danger, caution.
    QColor positive;
    QColor negative;
    QColor negative_soft;
    QColor warning;
};

const ThemeTokens& tokens_for(ThemeMode mode);

} // namespace morvane
