#include "data/settings/color_text.h"

#include "base/core/numbers.h"
#include "base/core/text.h"

#include <QColor>
#include <QRegularExpression>

namespace morvane {

ColorAndAlpha parse_css_color_and_alpha(const QString& text) {
    static const QRegularExpression functional_form(
        R"(^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*([\d.]+)\s*)?\)$)",
        QRegularExpression::CaseInsensitiveOption);

    const QRegularExpressionMatch match = functional_form.match(text.trimmed());
    if (!match.hasMatch()) {
        const QColor color = QColor::fromString(text.trimmed());
        return color.isValid() ? ColorAndAlpha{color.name().toUpper()} : ColorAndAlpha{};
    }
    const auto channel = [&](int part) { return std::min(match.captured(part).toInt(), 255); };
    const double alpha = parse_number(match.captured(4)).value_or(1.0);
    return {QColor(channel(1), channel(2), channel(3)).name().toUpper(), std::min(alpha, 1.0)};
}

QString to_rgba(const QString& color, double alpha) {
    const QColor base(parse_css_color_and_alpha(color).color);
    return format_text("rgba({},{},{},{})", base.red(), base.green(), base.blue(),
                       shortest_text(std::clamp(alpha, 0.0, 1.0)));
}

QString norm_hex(const QString& text, const QString& fallback) {
    static const QRegularExpression hex_form("^#?([0-9a-f]{3}|[0-9a-f]{6})$");
    const QRegularExpressionMatch match = hex_form.match(trimmed_lower(text));
    return match.hasMatch() ? QColor('#' + match.captured(1)).name() : fallback;
}

} // namespace morvane
