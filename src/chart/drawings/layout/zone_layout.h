// The rectangle that a box or circle fills on the chart.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/shape.h"

#include <QRectF>

namespace morvane::drawings {

// In plot units, so its top() is the lower price. It is at least one bar wide and one minimum move
// high, and an extended box reaches the visible edge.
QRectF zone_display_plot_rect(const DrawingShape& shape, const ChartFrame& frame);

} // namespace morvane::drawings
