// Pulls a point under the pointer onto a candle's price, or onto a line at 45 degrees.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/series/candle.h"

namespace morvane::drawings {

// The point on its nearest bar. Its price becomes the open, high, low or close of the nearest
// candle if one of them lies within the radius.
Anchor magnet_snap_point(QPointF plot_point, CandleSpan candles, const ChartFrame& frame,
                         double radius_px);

// Turns a line about its first end to the nearest multiple of 45 degrees on screen, and answers its
// second end. That lands on a bar, so the slope is the closest that the bars allow.
Anchor snap_segment_to_45(TwoPoints ends, const ChartFrame& frame);

} // namespace morvane::drawings
