// Which drawings may be copied, and what a copy is.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/shape.h"

namespace morvane::drawings {

// Any drawing of the trader's own that can be drawn, locked or not.
bool is_copyable_drawing_shape(const DrawingShape& shape);

// Puts a pasted copy one bar later and a little higher: beside its source and still in sight.
GeometryShift drawing_copy_offsets(const ChartFrame& frame);

// The same drawing under a new id, owned by the chart that it is made on.
DrawingShape clone_shape_with_offsets(DrawingShape source, ShapeHome home,
                                      GeometryShift shift = {});

} // namespace morvane::drawings
