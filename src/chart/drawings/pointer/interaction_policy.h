// Turns the live position of a dragged item into the drawing's geometry.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/shape.h"
#include "chart/drawings/state/drawing_focus.h"

#include <QLineF>
#include <optional>

namespace morvane::drawings {

// Takes plot units, and puts the times on bars.
DrawingShape two_point_live_shape_from_plot_points(DrawingShape shape, const QLineF& line,
                                                   const ChartFrame& frame);

enum class LineEnd { First, Second };

// With Shift held, dragging one end of a trend line turns into drafting it from the other end.
struct TrendShiftEditSession {
    DrawingShape original_shape; // What cancelling puts back.
    LineEnd moving_endpoint = LineEnd::Second;
    TwoPoints draft; // The fixed end and then the moving one, whichever of the line's that is.
};

// Begins once one end has left where it was at the press and the other has not. `live_line` is in
// plot units.
std::optional<TrendShiftEditSession>
trend_shift_begin_plan(const DrawingShape& at_press, const QLineF& live_line,
                       const DrawingFocus& focus, bool shift_held, const ChartFrame& frame);

struct TrendShiftFinishPlan {
    DrawingShape updated_shape;
    bool changed = false; // Since the press.
};

TrendShiftFinishPlan trend_shift_finish_plan(const TrendShiftEditSession& session,
                                             DrawingShape current, double price_min_move);

} // namespace morvane::drawings
