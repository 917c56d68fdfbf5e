// The pens and brushes that drawings are painted with. Pens keep their pixel width at every zoom.
#pragma once

#include "chart/drawings/model/shape.h"
#include "chart/drawings/style/drawing_colors.h"

#include <QBrush>
#include <QPen>

namespace morvane::drawings {

// In pixels; one more while the drawing shows as selected.
int shape_line_width(const DrawingShape& shape, bool selected);

QPen shape_pen(const DrawingShape& shape, ThemeMode theme, bool selected = false);

// For the line between the anchors of a drawing with levels. A hidden guide is transparent, not
// absent, so that it can still be grabbed. For other kinds this is the shape's pen.
QPen guide_pen(const DrawingShape& shape, ThemeMode theme, bool selected = false);

QBrush shape_fill_brush(const DrawingShape& shape, ThemeMode theme);

// Of a pen or marker stroke, and the wider one painted under it while it is selected.
QPen freehand_pen(const DrawingShape& shape, ThemeMode theme, bool selected = false);
QPen freehand_selection_pen(const DrawingShape& shape, ThemeMode theme);

} // namespace morvane::drawings
