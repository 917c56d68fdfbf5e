// The fonts offered for the text on drawings, and which of them can write a given text.
// Answers are kept for the life of the process. For use on the GUI thread.
#pragma once

#include <QStringList>

namespace morvane::drawings {

// A fixed dozen and the application's font: testing every installed family would take seconds.
const QStringList& cached_font_families();

// Whether the family has a glyph for every character but white space.
bool font_family_supports(const QString& family, const QString& text);

// The candidates that can write the sample; all of them when none can.
QStringList font_families_for(const QString& sample);

} // namespace morvane::drawings
