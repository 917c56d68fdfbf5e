// The record of each type of drawing, for `kind_spec` to hand out.
#pragma once

#include "chart/drawings/kinds/kind_spec.h"

namespace morvane::drawings::kinds {

// line_kinds.cpp
KindSpec hline();
KindSpec vline();
KindSpec trend();
KindSpec ray();
KindSpec arrow();
KindSpec ruler();

// zone_kinds.cpp
KindSpec box();
KindSpec circle();

// level_kinds.cpp
KindSpec fib();
KindSpec risk_reward();

// free_kinds.cpp
KindSpec text();
KindSpec marker();
KindSpec pen();
KindSpec path();
KindSpec unknown();

// Pieces that several records share.
ShapeStyle solid_stroke(StyleKey<QString> color_key, const QString& color, int width);
ShapeStyle label_style(const DrawingColors& colors, const QString& alignment);
QuickCapabilities line_capabilities();
QuickCapabilities with_dialog(QuickCapabilities capabilities);
std::optional<double> segment_distance(const DrawingShape& shape, const ChartFrame& frame,
                                       QPointF point);

} // namespace morvane::drawings::kinds
