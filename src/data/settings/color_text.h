// The forms in which the chart settings write their colours.
#pragma once

#include <QString>

namespace morvane {

struct ColorAndAlpha {
    QString color = "#000000"; // "#RRGGBB"
    double alpha = 1.0;        // 0 to 1, exactly as it was written

    bool operator==(const ColorAndAlpha&) const = default;
};

// Only "rgb(...)" and "rgba(...)" carry an alpha. A text that is no colour gives opaque black.
ColorAndAlpha parse_css_color_and_alpha(const QString& text);

// "rgba(26,43,60,0.35)"
QString to_rgba(const QString& color, double alpha);

// "#rrggbb" for three or six hexadecimal digits, with or without the "#"; else the fallback.
QString norm_hex(const QString& text, const QString& fallback);

} // namespace morvane
