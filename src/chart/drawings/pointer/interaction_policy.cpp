/*
 * Turns the live ends of a dragged line into anchors, and carries a trend line through an edit
 * with Shift held. The begin plan compares the live ends with the shape at the press and opens a
 * session if just one has moved. The finish plan takes that session, restores the line's own order
 * of ends and reports whether the geometry changed.
 */
#include "chart/drawings/pointer/interaction_policy.h"

#include "chart/drawings/edit/equivalence.h"

namespace morvane::drawings {
namespace {

constexpr double SHIFT_EDIT_THRESHOLD_PX = 3.0;

bool has_moved(Anchor from, QPointF live_plot_point, const ChartFrame& frame) {
    // Measured in the scene and not in time and price, so the threshold means the same at any
    // zoom.
    const QLineF way(frame.scene_point(from), frame.pixels.to_scene(live_plot_point));
    return way.length() > SHIFT_EDIT_THRESHOLD_PX;
}

} // namespace

DrawingShape two_point_live_shape_from_plot_points(DrawingShape shape, const QLineF& line,
                                                   const ChartFrame& frame) {
    shape.geometry = TwoPoints{frame.anchor_at(line.p1()), frame.anchor_at(line.p2())};
    return shape;
}

std::optional<TrendShiftEditSession>
trend_shift_begin_plan(const DrawingShape& at_press, const QLineF& live_line,
                       const DrawingFocus& focus, bool shift_held, const ChartFrame& frame) {
    if (!shift_held || at_press.kind != ShapeKind::Trend || !focus.is_selected(at_press.id) ||
        !focus.is_moving(at_press.id))
        return std::nullopt;

    const TwoPoints ends = at_press.ends();
    const bool first_moved = has_moved(ends.first, live_line.p1(), frame);
    const bool second_moved = has_moved(ends.second, live_line.p2(), frame);
    // Both ends moving is a drag of the whole line, and neither is a press that has gone nowhere
    // yet.
    if (first_moved == second_moved)
        return std::nullopt;
    if (second_moved)
        return {{at_press, LineEnd::Second, {ends.first, frame.anchor_at(live_line.p2())}}};
    return {{at_press, LineEnd::First, {ends.second, frame.anchor_at(live_line.p1())}}};
}

TrendShiftFinishPlan trend_shift_finish_plan(const TrendShiftEditSession& session,
                                             DrawingShape current, double price_min_move) {
    TwoPoints ends = session.draft;
    // If the first end of A-B moves to C, the draft holds B, C; the swap makes it C, B, so the
    // line keeps its direction.
    if (session.moving_endpoint == LineEnd::First)
        std::swap(ends.first, ends.second);
    current.geometry = ends;
    const bool changed =
        !geometry_equivalent(session.original_shape.geometry, current.geometry, price_min_move);
    return {std::move(current), changed};
}

} // namespace morvane::drawings
