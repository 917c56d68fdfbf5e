#include "chart/plot/ui/view_box.h"

#include <cmath>

namespace morvane::plot {

void ViewBox::set_range(Range x, Range y) {
    // An untouched range is not limited again: rounding could make that a change.
    const Range new_x = x == _mapping.x ? x : limited_range(x, _x_limits).value_or(_mapping.x);
    const Range new_y = y == _mapping.y ? y : limited_range(y, {}).value_or(_mapping.y);
    _apply(new_x, new_y);
}

void ViewBox::set_x_limits(const RangeLimits& limits) {
    _x_limits = limits;
    _apply(limited_range(_mapping.x, limits).value_or(_mapping.x), _mapping.y);
}

namespace {

// Ends that moved by a rounding error, as when a range is slid back inside its limits, show the
// same pixels: moving them would only repaint the whole plot for nothing.
bool same_to_rounding(Range range, Range now) {
    const double tolerance = std::abs(now.span()) * 1e-12;
    return std::abs(range.low - now.low) <= tolerance &&
           std::abs(range.high - now.high) <= tolerance;
}

} // namespace

void ViewBox::_apply(Range x, Range y) {
    if (same_to_rounding(x, _mapping.x) && same_to_rounding(y, _mapping.y))
        return;
    _mapping.x = x;
    _mapping.y = y;
    Q_EMIT mapping_changed();
    Q_EMIT mapping_settled();
    Q_EMIT range_changed();
}

void ViewBox::set_scene_rect(const QRectF& area) {
    if (area == _mapping.area)
        return;
    _mapping.area = area;
    Q_EMIT mapping_changed();
    Q_EMIT mapping_settled();
}

} // namespace morvane::plot
