/*
 * Chooses the font and the direction of an annotation's text. The script of the text decides which
 * families are tried, after the one the style asks for, and the first that can draw all its
 * characters is taken. Text in a right-to-left script also gets a leading mark, so that it is laid
 * out from the right even if it begins with Latin letters or digits.
 */
#include "chart/drawings/style/annotation_text.h"

#include "chart/drawings/model/style_keys.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace morvane::drawings {
namespace {

constexpr QChar RIGHT_TO_LEFT_MARK(0x200F);
constexpr QStringView DIRECTION_MARKS = u"\x200F\x200E\x2067\x2066";
constexpr int MIN_FONT_SIZE = 6;
// Far above what the dialog offers; a pasted size must not ask for glyphs larger than a screen.
constexpr int MAX_FONT_SIZE = 512;

bool is_rtl_script(QChar character) {
    // Tests single UTF-16 units, so a character stored as a surrogate pair does not count as
    // right-to-left.
    const char16_t code = character.unicode();
    return (code >= 0x0590 && code <= 0x08FF) || (code >= 0xFB50 && code <= 0xFDFF) ||
           (code >= 0xFE70 && code <= 0xFEFF);
}

bool font_supports_text(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    return std::ranges::all_of(text.toUcs4(), [&](char32_t code) {
        // Spaces and format characters draw nothing, so a font that lacks them is not ruled out.
        return QChar::isSpace(code) || QChar::category(code) == QChar::Other_Format ||
               metrics.inFontUcs4(code);
    });
}

QStringList fallback_families(const QString& text) {
    if (text_contains_rtl_script(text))
        return {"Vazirmatn", "IRANSansX", "IRANSans", "B Nazanin", "Tahoma", "Segoe UI", "Arial"};
    return {"Segoe UI", "Tahoma", "Arial"};
}

} // namespace

bool text_contains_rtl_script(const QString& text) {
    return std::ranges::any_of(text, is_rtl_script);
}

QString display_text_for_render(const QString& text) {
    // The script test comes first: it is false for empty text, which has no front character to
    // look at.
    if (!text_contains_rtl_script(text) || DIRECTION_MARKS.contains(text.front()))
        return text;
    return RIGHT_TO_LEFT_MARK + text;
}

QString resolved_annotation_font_family(const ShapeStyle& style, const QString& text) {
    QStringList families = fallback_families(text);
    if (const QString requested = style.get(keys::FONT_FAMILY).trimmed(); !requested.isEmpty())
        families.prepend(requested);

    for (const QString& family : std::as_const(families)) {
        if (font_supports_text(QFont(family), text))
            return family;
    }
    // No family covers the text, so the requested one is used, or the first fallback if none was
    // requested.
    return families.constFirst();
}

QFont annotation_font(const ShapeStyle& style, const QString& text, int fallback_size) {
    // A size of 0 means unset and takes the fallback unclamped. Others are clamped: 2 becomes 6,
    // and 2000 becomes 512.
    const int size = style.get(keys::FONT_SIZE);
    QFont font;
    font.setPointSize(size == 0 ? fallback_size : std::clamp(size, MIN_FONT_SIZE, MAX_FONT_SIZE));
    // The program's own font stands in for a family that is not installed.
    font.setFamilies({resolved_annotation_font_family(style, text), font.family()});
    return font;
}

} // namespace morvane::drawings
