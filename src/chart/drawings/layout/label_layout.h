// Where the label of a line or a zone sits.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/shape.h"

#include <QRectF>

namespace morvane::drawings {

struct LabelPlace {
    QPointF position; // In plot units.
    QPointF anchor; // The point of the text's box on the position, in fractions from its top left.
    double angle = 0.0;     // Clockwise, in degrees.
    bool cuts_line = false; // It lies on its line, which it hides.
    // It slides along its line, out from under the switches in the plot's corner.
    bool clears_controls = false;
    double shift_px = 0.0; // Along the screen's x axis, after the rest is placed.
};

// How far a label must move left along its line to keep clear of the switches that cover a
// rectangle of the plot; 0 when it does not lie under them. Both are in scene pixels.
double shift_clear_of_controls(const QRectF& label, const QRectF& controls);

// Of a horizontal line or a ray, of which the stretch `x` is in sight.
LabelPlace price_line_label_place(const ShapeStyle& style, double price, plot::Range x,
                                  const ChartFrame& frame);
LabelPlace time_line_label_place(const DrawingShape& shape, const ChartFrame& frame);
// Turned along the line, and never upside down.
LabelPlace segment_label_place(const DrawingShape& shape, const ChartFrame& frame);

LabelPlace box_label_place(const DrawingShape& shape, const ChartFrame& frame);
LabelPlace circle_label_place(const DrawingShape& shape, const ChartFrame& frame);

} // namespace morvane::drawings
