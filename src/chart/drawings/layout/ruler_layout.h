// The measurement that a ruler shows, and where.
#pragma once

#include "chart/drawings/layout/chart_frame.h"

#include <QString>

namespace morvane::drawings {

// Such as "250 pt | +0.23% | 4 bars". Bars are counted in clock time, weekends included.
QString ruler_label_text(TwoPoints ends, double price_min_move, EpochSeconds timeframe_seconds);

struct RulerLabelLayout {
    QString text;
    QPointF position; // In plot units: between the ends, at the higher one.
    int font_size = 0;
    QPointF anchor{0.5, 1.0}; // The text's bottom centre.
};

RulerLabelLayout ruler_overlay_label_layout(TwoPoints ends, const ChartFrame& frame, bool selected);

} // namespace morvane::drawings
