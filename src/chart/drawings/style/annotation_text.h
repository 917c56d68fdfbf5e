// The text and the font that a drawing's label is shown with, in any script.
#pragma once

#include "chart/drawings/model/shape_style.h"

#include <QFont>
#include <QString>

namespace morvane::drawings {

bool text_contains_rtl_script(const QString& text);
// Right-to-left text gets a direction mark in front, unless it has one. It is never stored.
QString display_text_for_render(const QString& text);

// The style's family if it has every character of the text, else the first known one that has.
QString resolved_annotation_font_family(const ShapeStyle& style, const QString& text);
// In that family and in the style's size, or in `fallback_size` points when it has none.
QFont annotation_font(const ShapeStyle& style, const QString& text, int fallback_size);

} // namespace morvane::drawings
