// The rectangle that a box or circle fills on the chart.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/shape.h"

#include <QRectF>

namespace morvane::drawings {

// In plot units, so its top() is the lower price. It is at least one bar wide and one minimum move
// high, and an extended box reaches the visible edge.
QRectF zone_display_plot_rect(const DrawingShape& shape, const ChartFrame& frame);

// The corners of a zone that was dragged to `rect`. It keeps its size where it fits and slides into
// the view where it has left it. On a side where a box is extended, its time stays.
TwoPoints zone_ends_within_view(const DrawingShape& shape, const QRectF& rect,
                                const ChartFrame& frame);

} // namespace morvane::drawings
