#include "chart/drawings/layout/zone_layout.h"

#include "chart/drawings/style/style_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane::drawings {

QRectF zone_display_plot_rect(const DrawingShape& shape, const ChartFrame& frame) {
    const QLineF diagonal = frame.plot_line(shape.ends());
    double left = std::min(diagonal.x1(), diagonal.x2());
    double right = std::max(diagonal.x1(), diagonal.x2());

    const ExtendSide side = shape_extend_side(shape);
    if (side == ExtendSide::Left || side == ExtendSide::Both)
        left = frame.pixels.x.low;
    if (side == ExtendSide::Right || side == ExtendSide::Both)
        right = frame.pixels.x.high;

    return {std::min(left, right), std::min(diagonal.y1(), diagonal.y2()),
            std::max(std::abs(right - left), BAR_STEP),
            std::max(std::abs(diagonal.dy()), price_step(frame.price_min_move))};
}

} // namespace morvane::drawings
