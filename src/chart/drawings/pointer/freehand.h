// Samples a pen or marker stroke while it is drawn, and thins it when it is done.
#pragma once

#include "chart/drawings/layout/chart_frame.h"

#include <QList>
#include <QSizeF>

namespace morvane::drawings {

// About a pixel and a half along each axis, in plot units.
QSizeF freehand_sample_thresholds(const ChartFrame& frame);

// The last point is the tip, which follows the pointer. It is left behind as a fixed point once it
// is far enough from the fixed point before it.
void extend_freehand_points(QList<StrokePoint>& points, StrokePoint next, const ChartFrame& frame);

// Drops the inner points that lie within the thresholds of the last one kept.
QList<StrokePoint> simplify_freehand_points(const QList<StrokePoint>& points,
                                            const ChartFrame& frame);

} // namespace morvane::drawings
