/*
 * Computes the rectangles of the badges on the price and time axes from the plot's rectangles and
 * a position. A badge is centred on its value and then pushed back inside its limits, so a pinned
 * badge stops at the edge. An empty axis or plot yields an empty rectangle, as does a value
 * outside the plot under Hide.
 */
#include "chart/overlays/overlay_geometry_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr double ONE_LINE_HEIGHT = 18.0;
constexpr double TWO_LINE_HEIGHT = 34.0;
constexpr QSizeF TIME_BADGE_PADDING{12.0, 6.0};
constexpr QSizeF SMALLEST_TIME_BADGE{54.0, 20.0};
constexpr QSizeF SMALLEST_CROSSHAIR_BADGE{44.0, 18.0};
constexpr double EDGE_TOLERANCE = 0.5;

// Where something of this size starts when centred, but kept between the ends. If it cannot fit,
// the low end wins.
double centred_start(double centre, double size, double low, double high) {
    // The order of min and max matters. Between 0 and 100 with size 18, centre 5 gives 0 and
    // centre 95 gives 82; between 0 and 10 the high limit is -8, and max brings the start back to
    // 0.
    return std::max(low, std::min(std::nearbyint(centre - size / 2.0), high - size));
}

bool hidden_outside(OutsidePlot outside, double value, double low, double high) {
    return outside == OutsidePlot::Hide &&
           (value < low - EDGE_TOLERANCE || value > high + EDGE_TOLERANCE);
}

} // namespace

QRectF price_badge_rect(const PlotRects& rects, double y, bool has_second_line,
                        OutsidePlot outside) {
    const QRectF& plot = rects.plot;
    if (plot.isEmpty() || rects.right_axis.isEmpty() || !std::isfinite(y) ||
        hidden_outside(outside, y, plot.top(), plot.bottom()))
        return {};
    const double height = has_second_line ? TWO_LINE_HEIGHT : ONE_LINE_HEIGHT;
    return {rects.right_axis.left(), centred_start(y, height, plot.top(), plot.bottom()),
            rects.right_axis.width(), height};
}

QRectF time_badge_rect(const PlotRects& rects, double x, QSizeF text_size, OutsidePlot outside) {
    const QRectF& axis = rects.bottom_axis;
    if (rects.plot.isEmpty() || axis.isEmpty() ||
        hidden_outside(outside, x, rects.plot.left(), rects.plot.right()))
        return {};
    // The padding is the total for both sides: a text of 30 by 12 becomes 42 by 18, which the
    // minimum then raises to 54 by 20.
    const QSizeF size = (text_size + TIME_BADGE_PADDING).expandedTo(SMALLEST_TIME_BADGE);
    return {{centred_start(x, size.width(), axis.left(), axis.right()), axis.top()}, size};
}

CrosshairBadgeLayout crosshair_badge_layout_plan(const PlotRects& rects, QPointF point,
                                                 QSizeF time_size, QSizeF price_size) {
    const QRectF& bottom = rects.bottom_axis;
    const QRectF& right = rects.right_axis;
    if (rects.plot.isEmpty() || bottom.isEmpty() || right.isEmpty())
        return {};

    const QSizeF time = time_size.expandedTo(SMALLEST_CROSSHAIR_BADGE);
    const QPointF time_at(
        centred_start(point.x(), time.width(), bottom.left(), bottom.right()),
        centred_start(bottom.center().y(), time.height(), bottom.top(), bottom.bottom()));
    // At least as wide as the axis. A wider price keeps its left edge on the axis and extends past
    // the right one.
    const QSizeF price = price_size.expandedTo({right.width(), SMALLEST_CROSSHAIR_BADGE.height()});
    const QPointF price_at(right.left(), centred_start(point.y(), price.height(), rects.plot.top(),
                                                       rects.plot.bottom()));
    return {{time_at, time}, {price_at, price}};
}

} // namespace morvane
