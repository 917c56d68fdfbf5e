// How opacity, labels, colours and a box's extension are read from a style.
#pragma once

#include "chart/drawings/model/shape.h"

#include <QColor>
#include <QPointF>
#include <initializer_list>

namespace morvane::drawings {

inline constexpr double MIN_LINE_OPACITY = 0.05; // So that a drawing can always be found again.
inline constexpr double DEFAULT_FILL_OPACITY = 0.18;
inline constexpr int DEFAULT_FONT_SIZE = 12;

double style_opacity(const ShapeStyle& style);
double style_fill_opacity(const ShapeStyle& style);
// For the drawing's scene items. A zone's transparency lies in its fill instead.
double shape_render_opacity(const DrawingShape& shape);

// The label followed by the profit badge; empty when there is neither.
QString shape_label_text(const DrawingShape& shape);

// The point of the text's box that sits on its position, in fractions from the top left. So "top"
// puts the text above the position.
QPointF text_anchor_for_style(const ShapeStyle& style);

// The first of the keys that names a colour, else the fallback, else white.
QColor style_color(const ShapeStyle& style, std::initializer_list<StyleKey<QString>> color_keys,
                   const QString& fallback);

enum class ExtendSide { None, Left, Right, Both };

QString extend_side_name(ExtendSide side);
ExtendSide extend_side_from_name(const QString& name);
// None for every kind that cannot be extended.
ExtendSide shape_extend_side(const DrawingShape& shape);

} // namespace morvane::drawings
