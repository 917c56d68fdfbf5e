/*
 * Trims, measures and cuts UTF-16 text by code points, and reads on/off words.
 */
#include "base/core/text.h"

namespace morvane {
namespace {

// Needs `at` to be inside the text. A surrogate without its partner counts as one code point, so
// the walk always moves on.
qsizetype next_code_point(const QString& text, qsizetype at) {
    const bool is_pair =
        text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    return at + (is_pair ? 2 : 1);
}

} // namespace

QString trimmed_upper(const QString& text) {
    return text.trimmed().toUpper();
}

QString trimmed_lower(const QString& text) {
    return text.trimmed().toLower();
}

QString text_or(const QString& text, const QString& fallback) {
    return text.isEmpty() ? fallback : text;
}

qsizetype code_point_count(const QString& text) {
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size(); at = next_code_point(text, at))
        ++count;
    return count;
}

// For "a", a surrogate pair and "b", a count of 2 keeps three UTF-16 units. A count of zero or
// less gives an empty text.
QString first_code_points(const QString& text, qsizetype count) {
    qsizetype end = 0;
    for (; count > 0 && end < text.size(); --count)
        end = next_code_point(text, end);
    return text.left(end);
}

std::optional<bool> parse_switch(const QString& text) {
    const QString word = trimmed_lower(text);
    if (word == "1" || word == "on" || word == "yes" || word == "true")
        return true;
    if (word == "0" || word == "off" || word == "no" || word == "false")
        return false;
    // Unknown words, and an empty text, leave the default to the caller.
    return std::nullopt;
}

} // namespace morvane
