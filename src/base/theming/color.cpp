/*
 * Converts colour texts to `QColor` and back. `parse_color` sends text that starts with "rgb" to a
 * regular expression and leaves the rest to `QColor`. `css_color` writes a form that `parse_color`
 * reads back to the same 8-bit channels.
 */
#include "base/theming/color.h"

#include "base/core/numbers.h"

#include <QRegularExpression>

#include <algorithm>

namespace morvane {
namespace {

constexpr int OPAQUE_ALPHA = 255;
constexpr double BRIGHT_LUMINANCE = 0.65;

int channel(const QString& digits) {
    // The cap comes before the cast, so a number too large for an int still gives 255.
    return static_cast<int>(std::min<double>(digits.toDouble(), OPAQUE_ALPHA));
}

// "0.2" gives 51, "128" stays 128 and "300" is capped at 255. Missing or unreadable text, such as
// "1.2.3", counts as opaque.
int alpha_channel(const QString& text) {
    bool readable = false;
    const double value = text.toDouble(&readable);
    if (!readable)
        return OPAQUE_ALPHA;
    return value <= 1.0 ? static_cast<int>(round_to_int(value * OPAQUE_ALPHA)) : channel(text);
}

std::optional<QColor> parse_functional(const QString& text) {
    static const QRegularExpression form(
        R"(^rgb(a?)\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([\d.]+)\s*)?\)$)",
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    const bool names_alpha = match.capturedLength(1) > 0;
    const bool has_alpha = match.capturedLength(5) > 0;
    // The name and the number of values must agree: "rgb(1,2,3,0.5)" and "rgba(1,2,3)" are both
    // refused.
    if (!match.hasMatch() || names_alpha != has_alpha)
        return std::nullopt;
    return QColor(channel(match.captured(2)), channel(match.captured(3)),
                  channel(match.captured(4)), alpha_channel(match.captured(5)));
}

} // namespace

std::optional<QColor> parse_color(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive))
        return parse_functional(trimmed);
    const QColor color = QColor::fromString(trimmed);
    return color.isValid() ? std::optional(color) : std::nullopt;
}

QColor parse_color(const QString& text, const QColor& fallback) {
    return parse_color(text).value_or(fallback);
}

QString css_color(const QColor& color) {
    if (color.alpha() == OPAQUE_ALPHA)
        return color.name();
    // A bare 1 would be read back as the fraction 1.0, which is fully opaque.
    const QString alpha = color.alpha() == 1 ? "0.004" : QString::number(color.alpha());
    return QString("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

QColor with_alpha(QColor color, int alpha) {
    color.setAlpha(std::clamp(alpha, 0, OPAQUE_ALPHA));
    return color;
}

QColor ideal_text_color(const QColor& background) {
    // The weights add up to 1, so the result runs from 0 to 1. Grey 166 gives 0.651 and dark text,
    // grey 165 gives 0.647 and white. Alpha is not considered.
    const double luminance =
        (0.2126 * background.red() + 0.7152 * background.green() + 0.0722 * background.blue()) /
        OPAQUE_ALPHA;
    return luminance > BRIGHT_LUMINANCE ? QColor(0x11, 0x18, 0x27) : QColor(Qt::white);
}

} // namespace morvane
