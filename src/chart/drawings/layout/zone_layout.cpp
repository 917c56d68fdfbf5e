/*
 * Turns a zone into the rectangle shown on the chart, and a dragged rectangle back into stored
 * corners. Both directions work in plot units through the frame and take the extended sides from
 * the shape, so an extended side follows the view on screen while its stored time survives a drag.
 */
#include "chart/drawings/layout/zone_layout.h"

#include "chart/drawings/style/style_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

// Keeps the span and moves the range. Range 90..110 in view 0..100 has span 20, so its low is cut
// to 80 and the result is 80..100. The view's own span is applied last and wins over `least_span`.
plot::Range within(plot::Range range, plot::Range view, double least_span) {
    const double span = std::min(std::max(range.span(), least_span), view.span());
    const double low = std::min(std::max(range.low, view.low), view.high - span);
    return {low, low + span};
}

} // namespace

QRectF zone_display_plot_rect(const DrawingShape& shape, const ChartFrame& frame) {
    const QLineF diagonal = frame.plot_line(shape.ends());
    double left = std::min(diagonal.x1(), diagonal.x2());
    double right = std::max(diagonal.x1(), diagonal.x2());

    const ExtendSide side = shape_extend_side(shape);
    if (side == ExtendSide::Left || side == ExtendSide::Both)
        left = frame.pixels.x.low;
    if (side == ExtendSide::Right || side == ExtendSide::Both)
        right = frame.pixels.x.high;

    // A box extended to the left may lie wholly left of the view. With ends 10..20 and a view from
    // 50, `left` is 50 and `right` 20, so the rectangle starts at 20 and is 30 wide.
    return {std::min(left, right), std::min(diagonal.y1(), diagonal.y2()),
            std::max(std::abs(right - left), BAR_STEP),
            std::max(std::abs(diagonal.dy()), price_step(frame.price_min_move))};
}

TwoPoints zone_ends_within_view(const DrawingShape& shape, const QRectF& rect,
                                const ChartFrame& frame) {
    const plot::Mapping& view = frame.pixels;
    const ExtendSide side = shape_extend_side(shape);
    const bool to_left = side == ExtendSide::Left || side == ExtendSide::Both;
    const bool to_right = side == ExtendSide::Right || side == ExtendSide::Both;

    const plot::Range x =
        within({to_left ? view.x.low : rect.left(), to_right ? view.x.high : rect.right()}, view.x,
               BAR_STEP);
    const plot::Range y =
        within({rect.top(), rect.bottom()}, view.y, price_step(frame.price_min_move));
    TwoPoints ends{frame.anchor_at({x.low, y.low}), frame.anchor_at({x.high, y.high})};

    // A time that stays must not cross the edge that was dragged, or it would become that edge.
    const auto [earlier, later] = std::minmax({shape.ends().first.time, shape.ends().second.time});
    // With times 100 and 200 and the right edge dragged to 80, the first time becomes 80, not 100.
    if (to_left)
        ends.first.time = to_right ? earlier : std::min(earlier, ends.second.time);
    if (to_right)
        ends.second.time = to_left ? later : std::max(later, ends.first.time);
    return ends;
}

} // namespace morvane::drawings
