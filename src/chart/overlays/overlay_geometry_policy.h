// Places the badges on a chart's axes. All values are scene pixels; an empty result hides the
// badge.
#pragma once

#include <QPointF>
#include <QRectF>

namespace morvane {

// What a badge does when its value has left the data area.
enum class OutsidePlot { Pin, Hide };

// A hidden axis has an empty rectangle.
struct PlotRects {
    QRectF plot;
    QRectF right_axis;
    QRectF bottom_axis;
};

QRectF price_badge_rect(const PlotRects& rects, double y, bool has_second_line,
                        OutsidePlot outside);
QRectF time_badge_rect(const PlotRects& rects, double x, QSizeF text_size, OutsidePlot outside);

struct CrosshairBadgeLayout {
    QRectF time;
    QRectF price;
};

// Both badges show or neither does. The sizes are those that the badges would take by themselves.
CrosshairBadgeLayout crosshair_badge_layout_plan(const PlotRects& rects, QPointF point,
                                                 QSizeF time_size, QSizeF price_size);

} // namespace morvane
