/*
 * Narrows a short list of font families to those with glyphs for a given text. The list is built
 * once, and glyph answers are cached by family and code point, so a repeated check builds no new
 * font metrics.
 */
#include "chart/drawings/ui/properties/font_families.h"

#include "base/core/text.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <algorithm>

namespace morvane::drawings {
namespace {

// Empty text would pass for every family, since all_of over nothing is true, so a blank sample is
// tested with these letters instead.
constexpr char BLANK_SAMPLE[] = "Ab";

QStringList candidate_families() {
    QStringList families{"Segoe UI",  "Tahoma",          "Arial",    "Calibri",
                         "Verdana",   "Times New Roman", "Consolas", "Courier New",
                         "Vazirmatn", "IRANSansX",       "IRANSans", "B Nazanin"};
    const QString own = QFontInfo(QGuiApplication::font()).family().trimmed();
    // Windows marks a font's vertical variant with a leading '@'; it would lay some characters on
    // their side.
    const bool is_vertical_variant = own.startsWith('@');
    if (!own.isEmpty() && !is_vertical_variant && !families.contains(own, Qt::CaseInsensitive))
        families.append(own);
    return families;
}

bool has_glyph(const QString& family, uint code_point) {
    static QHash<std::pair<QString, uint>, bool> answers;
    const std::pair key(family, code_point);
    if (!answers.contains(key))
        answers.insert(key, QFontMetrics(QFont(family)).inFontUcs4(code_point));
    return answers.value(key);
}

} // namespace

const QStringList& cached_font_families() {
    static const QStringList families = candidate_families();
    return families;
}

bool font_family_supports(const QString& family, const QString& text) {
    return std::ranges::all_of(text.toUcs4(), [&](uint code_point) {
        return QChar::isSpace(code_point) || has_glyph(family, code_point);
    });
}

QStringList font_families_for(const QString& sample) {
    const QString text = text_or(sample.trimmed(), BLANK_SAMPLE);
    // A copy, so that the removal leaves the shared list whole for the next call.
    QStringList families = cached_font_families();
    families.removeIf([&](const QString& family) { return !font_family_supports(family, text); });
    return families.isEmpty() ? cached_font_families() : families;
}

} // namespace morvane::drawings
