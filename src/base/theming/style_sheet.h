// Renders style sheets from rules that name theme tokens. The application's rules are in `style/`.
#pragma once

#include "base/theming/theme_mode.h"

#include <QString>
#include <initializer_list>

namespace morvane {

// The application's style sheet. A widget asks for a variant by its "role" property:
//   QPushButton  "primary", "danger"
//   QToolButton  "panelTool", "chartTool", "textToggle"
//   QLabel       "dialogTitle", "sectionTitle", "muted", "positive", "negative", "warning"
//   QFrame       "card"
QString style_sheet_for(ThemeMode mode);

// Replaces each "${token}" by that member of `ThemeTokens`, for a widget with rules of its own:
// `fill_tokens("QLabel { color: ${text_muted}; }", mode)`.
QString fill_tokens(QString rules, ThemeMode mode);

// A colour that only one widget's rules use.
struct OwnToken {
    const char* name;
    const char* light;
    const char* dark;
};

QString fill_tokens(QString rules, ThemeMode mode, std::initializer_list<OwnToken> own);

// The dynamic property that tells a widget with a sheet for both modes which of them applies.
inline constexpr const char* SHEET_MODE_PROPERTY = "sheetMode";

// One sheet that holds a widget's rules for both modes, each applying while the widget's
// `SHEET_MODE_PROPERTY` names its mode. Its text is the same in either mode, so a switch restyles
// the widget once along with the whole window instead of again for a sheet of its own. Every
// selector keeps what it matches within the widget and gains the same specificity.
QString sheet_for_both_modes(const QString& dark_rules, const QString& light_rules);

// The same, for a widget that gives its mode to every widget that its rules style: each selector
// asks only the widget it styles for the mode. With `sheet_for_both_modes` Qt looks for the mode in
// every widget above each one it styles, up to the window, whenever it works out that one's rules.
QString sheet_for_both_modes_held_by_each(const QString& dark_rules, const QString& light_rules);

// `sheet_for_both_modes` of the rules with their tokens filled in for each mode.
QString filled_for_both_modes(const QString& rules, std::initializer_list<OwnToken> own);

} // namespace morvane
