// The names by which style sheets refer to the theme's tokens.
#pragma once

#include "base/theming/theme_tokens.h"

namespace morvane {

// Ties the word inside `${...}` to a member of `ThemeTokens`. The pointer to member holds no
// colour itself: `tokens.*color` reads it from the tokens of either mode, so one table serves
// both.
struct NamedToken {
    const char* name;
    QColor ThemeTokens::* color;
};

// A colour added to `ThemeTokens` needs an entry here before rules can name it; without one
// `fill_tokens` leaves the `${...}` text as it stands. An entry must not be called `mode`, as
// `${mode}` stands for the mode's name.
inline constexpr NamedToken NAMED_TOKENS[] = {
    {"window", &ThemeTokens::window},
    {"chrome", &ThemeTokens::chrome},
    {"surface", &ThemeTokens::surface},
    {"surface_alt", &ThemeTokens::surface_alt},
    {"popup", &ThemeTokens::popup},
    {"control", &ThemeTokens::control},
    {"control_hover", &ThemeTokens::control_hover},
    {"control_pressed", &ThemeTokens::control_pressed},
    {"hover", &ThemeTokens::hover},
    {"selection", &ThemeTokens::selection},
    {"divider", &ThemeTokens::divider},
    {"border", &ThemeTokens::border},
    {"border_strong", &ThemeTokens::border_strong},
    {"focus", &ThemeTokens::focus},
    {"accent_border", &ThemeTokens::accent_border},
    {"text", &ThemeTokens::text},
    {"text_muted", &ThemeTokens::text_muted},
    {"text_disabled", &ThemeTokens::text_disabled},
    {"link", &ThemeTokens::link},
    {"icon", &ThemeTokens::icon},
    {"accent", &ThemeTokens::accent},
    {"accent_hover", &ThemeTokens::accent_hover},
    {"accent_soft", &ThemeTokens::accent_soft},
    {"on_accent", &ThemeTokens::on_accent},
    {"positive", &ThemeTokens::positive},
    {"negative", &ThemeTokens::negative},
    {"negative_soft", &ThemeTokens::negative_soft},
    {"warning", &ThemeTokens::warning},
};

} // namespace morvane
