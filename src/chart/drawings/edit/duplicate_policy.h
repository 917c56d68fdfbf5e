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

// One Ctrl-drag. The clone takes over the items under the pointer, whose events go on naming the
// source.
struct DuplicateSession {
    DrawingShape snapshot; // The source when the session was armed.
    QString clone_id;      // Empty until the drag begins.

    bool concerns(const QString& id) const;
    QString effective_shape_id(const QString& id) const;
};

} // namespace morvane::drawings
