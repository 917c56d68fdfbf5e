// Qt reads a tooltip as markup when it looks like some, so outside text must be wrapped.
#pragma once

#include <QString>

namespace morvane {

inline QString plain_tooltip(const QString& text) {
    return text.isEmpty() ? text : "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>";
}

} // namespace morvane
