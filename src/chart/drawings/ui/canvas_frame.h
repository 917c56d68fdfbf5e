// A chart's canvas as the drawings' policies want it.
#pragma once

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/shape.h"

namespace morvane::drawings {

inline ChartFrame frame_of(const ChartCanvas& canvas) {
    return {canvas.time_index(), canvas.mapping(), canvas.price_format().min_move,
            canvas.timeframe_seconds()};
}

inline ShapeHome home_of(const ChartCanvas& canvas) {
    return {canvas.panel_id(), canvas.timeframe_seconds()};
}

} // namespace morvane::drawings
