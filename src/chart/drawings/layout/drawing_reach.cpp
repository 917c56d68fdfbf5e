/*
 * Bounds a drawing and a view alike by a range of times and a range of prices, for Reach::meets to
 * compare. The form of the geometry picks the case: a drawing fixed at one price or one time is
 * endless the other way, and one made of points is bounded by them. Two-point drawings start from
 * their ends and are opened to infinity where rays, extensions or levels carry them further.
 */
#include "chart/drawings/layout/drawing_reach.h"

#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/style/style_policy.h"

#include <algorithm>
#include <limits>

namespace morvane::drawings {
namespace {

constexpr double FAR = std::numeric_limits<double>::infinity();
constexpr plot::Range EVERYWHERE{-FAR, FAR};
// Upside down, so that the first include() sets both ends to its value. Left as it is, it meets no
// finite range.
constexpr plot::Range NOWHERE{FAR, -FAR};

void include(plot::Range& range, double value) {
    range = {std::min(range.low, value), std::max(range.high, value)};
}

Reach reach_around(const QList<StrokePoint>& points) {
    Reach reach{NOWHERE, NOWHERE};
    for (const StrokePoint& point : points) {
        include(reach.times, point.time);
        include(reach.prices, point.price);
    }
    return reach;
}

StrokePoint point_of(Anchor anchor) {
    return {static_cast<double>(anchor.time), anchor.price};
}

Reach two_point_reach(const DrawingShape& shape) {
    Reach reach = reach_around({point_of(shape.ends().first), point_of(shape.ends().second)});
    // A ray's price stays marked on the axis even while its start lies beyond the view.
    if (shape.kind == ShapeKind::Ray || shape_extend_side(shape) != ExtendSide::None)
        reach.times = EVERYWHERE;
    const bool has_levels = kind_spec(shape.kind).guide_visible_key.has_value();
    // Levels can lie beyond both ends: an entry at 100 and a stop at 90 put a target of 2 at 120.
    if (has_levels)
        reach.prices = EVERYWHERE;
    return reach;
}

} // namespace

Reach drawing_reach(const DrawingShape& shape) {
    switch (form_of(shape.geometry)) {
    case GeometryForm::AtPrice:
        // Zero width is enough, as Reach::meets counts touching ends.
        return {EVERYWHERE, plot::Range::around(shape.price(), 0.0)};
    case GeometryForm::AtTime:
        return {plot::Range::around(static_cast<double>(shape.time()), 0.0), EVERYWHERE};
    case GeometryForm::Anchor:
        return reach_around({point_of(shape.anchor())});
    case GeometryForm::TwoPoints:
        return two_point_reach(shape);
    case GeometryForm::PointList:
        return reach_around(shape.points());
    case GeometryForm::None:
        break;
    }
    return {NOWHERE, NOWHERE};
}

Reach view_reach(const ChartFrame& frame, double margin_in_views) {
    const plot::Mapping& view = frame.pixels;
    const plot::Range x = view.x.widened(margin_in_views * view.x.span());
    // The plot's y is the price itself, so only x is turned into times.
    return {{frame.times.time_value_for_plot_x(x.low), frame.times.time_value_for_plot_x(x.high)},
            view.y.widened(margin_in_views * view.y.span())};
}

} // namespace morvane::drawings
