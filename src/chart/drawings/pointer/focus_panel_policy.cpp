#include "chart/drawings/pointer/focus_panel_policy.h"

#include "base/core/numbers.h"
#include "chart/drawings/model/shape_tags.h"

#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

constexpr int LOCK_BADGE_GAP_PX = 6;
constexpr int COVER_GAP_PX = 4;

QPointF anchor_plot_point(const DrawingShape& shape, const ChartFrame& frame) {
    switch (form_of(shape.geometry)) {
    case GeometryForm::AtPrice:
        return {frame.pixels.x.low, shape.price()};
    case GeometryForm::AtTime:
        return {frame.plot_x(shape.time()), frame.pixels.y.center()};
    case GeometryForm::Anchor:
        return frame.plot_point(shape.anchor());
    case GeometryForm::TwoPoints:
        return frame.plot_point(shape.ends().first);
    case GeometryForm::PointList:
        return frame.plot_point(shape.points().constFirst());
    case GeometryForm::None:
        break;
    }
    return {};
}

// The room for the top-left corner of a widget along one side of the viewport. It works on doubles
// because a drawing may lie farther away than an int counts.
struct Room {
    int last = PANEL_MARGIN_PX;

    Room(int viewport, int widget)
        : last(std::max(PANEL_MARGIN_PX, viewport - widget - PANEL_MARGIN_PX)) {}

    int clamp(double start) const {
        return std::clamp(saturate_to_int(round_to_int(start)), PANEL_MARGIN_PX, last);
    }
};

double panel_top(const FocusTarget& target, int height, Room room) {
    const QPointF top = target.bounds ? target.bounds->top : target.anchor;
    const double above = std::trunc(top.y()) - height - target.gap;
    if (!target.bounds || above >= PANEL_MARGIN_PX)
        return above;
    const double below = std::trunc(target.bounds->bottom.y()) + target.gap;
    return below <= room.last ? below : above;
}

QPoint drawing_focus_lock_badge_position(QPointF anchor, QPoint placement, QSize viewport) {
    const QSize badge = LOCK_BADGE_SIZE;
    const int half_width = badge.width() / 2;
    return {Room(viewport.width(), badge.width()).clamp(std::trunc(anchor.x()) - half_width),
            Room(viewport.height(), badge.height())
                .clamp(placement.y() - badge.height() - LOCK_BADGE_GAP_PX)};
}

// The widget moved across, down or both, so that it lines up with a side of an obstacle.
QList<QRect> places_beside(const QList<QRect>& obstacles, const QRect& widget) {
    QList<int> lefts{widget.left()};
    QList<int> tops{widget.top()};
    for (const QRect& obstacle : obstacles) {
        const QRect padded = obstacle + (QMargins() + COVER_GAP_PX);
        lefts << padded.right() + 1 << padded.left() - widget.width();
        tops << padded.bottom() + 1 << padded.top() - widget.height();
    }
    QList<QRect> places;
    for (const int left : lefts) {
        for (const int top : tops)
            places.append({QPoint(left, top), widget.size()});
    }
    return places;
}

bool shares_offset(const DrawingShape& shape) {
    return kind_spec(shape.kind).shares_panel_offset;
}

} // namespace

PanelVisibility drawing_focus_panel_visibility_plan(const DrawingShape* selected,
                                                    const DrawingFocus& focus, bool has_items,
                                                    bool draft_active) {
    if (!selected)
        return PanelVisibility::MissingShape;
    if (is_auto_rr_drawing_shape(*selected))
        return PanelVisibility::AutoRiskReward;
    if (draft_active)
        return PanelVisibility::DraftActive;
    if (focus.is_moving(selected->id))
        return PanelVisibility::Moving;
    if (!has_items)
        return PanelVisibility::MissingItem;
    if (shape_tag(*selected) == ShapeTag::PendingOrderLine)
        return PanelVisibility::PendingOrder;
    return PanelVisibility::Visible;
}

PanelSignature drawing_focus_panel_signature(const DrawingShape& shape,
                                             QList<DrawingTemplate> templates,
                                             TemplateId selected_template_id) {
    return {shape.id,    shape.kind,           shape.locked,
            shape.style, std::move(templates), selected_template_id};
}

std::optional<FocusTarget> drawing_focus_target(const DrawingShape& shape, const ChartFrame& frame,
                                                const QRectF& item_scene_rect) {
    if (!is_drawable(shape))
        return std::nullopt;
    const KindSpec& spec = kind_spec(shape.kind);
    FocusTarget target{.anchor = frame.pixels.to_scene(anchor_plot_point(shape, frame)),
                       .gap = spec.panel_gap_px};
    if (spec.panel_bounds)
        target.bounds = spec.panel_bounds(shape, frame);
    else if (spec.form == GeometryForm::Anchor && !item_scene_rect.isEmpty())
        target.bounds = VerticalBounds::of(item_scene_rect);
    return target;
}

PanelPositionPlan drawing_focus_panel_position_plan(const FocusTarget& target, QSize panel,
                                                    QSize viewport, QPoint offset) {
    const Room across(viewport.width(), panel.width());
    const Room down(viewport.height(), panel.height());
    const double center_x = (target.bounds ? target.bounds->top : target.anchor).x();

    const QPoint placement(across.clamp(center_x - panel.width() / 2.0),
                           down.clamp(panel_top(target, panel.height(), down)));
    const QPoint dragged = placement + offset;
    return {.placement = placement,
            .position = {across.clamp(dragged.x()), down.clamp(dragged.y())},
            .lock_badge = drawing_focus_lock_badge_position(target.anchor, placement, viewport)};
}

QPoint position_clear_of(const QList<QRect>& covers, const QRect& widget, QSize viewport,
                         const QRect& drawing) {
    const auto is_covered = [&](const QRect& place) {
        return std::ranges::any_of(covers, [&](const QRect& c) { return c.intersects(place); });
    };
    if (!is_covered(widget))
        return widget.topLeft();

    QList<QRect> places = places_beside(covers + QList{drawing}, widget);
    places.removeIf([&](const QRect& place) {
        return !QRect({}, viewport).contains(place) || is_covered(place);
    });
    const auto cost = [&](const QRect& place) {
        const QRect hidden = place & drawing;
        return std::pair(hidden.width() * hidden.height(),
                         (place.topLeft() - widget.topLeft()).manhattanLength());
    };
    return (places.isEmpty() ? widget : std::ranges::min(places, {}, cost)).topLeft();
}

QPoint PanelOffsets::saved_offset(const DrawingShape& shape) const {
    return shares_offset(shape) ? _of_strokes : _by_shape_id.value(shape.id);
}

void PanelOffsets::store(const DrawingShape& shape, QPoint dragged_to, QPoint placement) {
    (shares_offset(shape) ? _of_strokes : _by_shape_id[shape.id]) = dragged_to - placement;
}

void PanelOffsets::prune(const DrawingsPayload& payload) {
    _by_shape_id.removeIf([&](const auto& entry) { return !payload.find(entry.key()); });
    if (std::ranges::none_of(payload.shapes, shares_offset))
        _of_strokes = {};
}

} // namespace morvane::drawings
