// Reads and writes the colour texts found in settings, drawing styles and style sheets.
#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace morvane {

// Reads "rgb(r, g, b)", "rgba(r, g, b, a)" and whatever QColor reads: "#rgb", "#rrggbb",
// "#aarrggbb" and colour names. An alpha up to 1 is a fraction, a larger one is on the 0..255
// scale.
std::optional<QColor> parse_color(const QString& text);
QColor parse_color(const QString& text, const QColor& fallback);

// "#rrggbb" for an opaque colour, else "rgba(r,g,b,a)"; style sheets and `parse_color` read both.
QString css_color(const QColor& color);

QColor with_alpha(QColor color, int alpha);

// Near black on a bright background, white on any other.
QColor ideal_text_color(const QColor& background);

} // namespace morvane
