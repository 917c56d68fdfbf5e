/*
 * Draws a ray from an anchor to the right edge of the data area, with an optional round handle at
 * the anchor, and lets the mouse drag it. The anchor is kept in plot coordinates, and each change
 * to it works out the bounds again. Bounds and hit shape are built from the same band and handle
 * square, and painting starts the line at that band's left end. A press settles how the drag
 * follows the pointer, and moves and the release then share one helper.
 */
#include "chart/plot/ui/horizontal_ray_item.h"

#include "chart/plot/geometry.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace morvane::plot {
namespace {

constexpr double HIT_MARGIN_PX = 2.0;
constexpr double HANDLE_RADIUS_PX = 6.0;
// Wider than the drawn disc, so a press up to 4 pixels outside it still takes the handle.
constexpr double HANDLE_HIT_RADIUS_PX = 10.0;
constexpr double SAME_VALUE = 1e-12;

} // namespace

HorizontalRayItem::HorizontalRayItem(PlotWidget& plot) : StrokedItem(plot) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    set_drag_cursor(Qt::SizeAllCursor);
    HorizontalRayItem::sync_geometry();
}

void HorizontalRayItem::set_anchor(QPointF anchor) {
    if (!std::isfinite(anchor.x()) || !std::isfinite(anchor.y()))
        return;
    _anchor = anchor;
    sync_geometry();
}

void HorizontalRayItem::shift_x(double offset) {
    // The anchor to return to shifts too. If a drag took x from 100 to 105, a shift by 10 gives
    // 115, and cancelling then gives 110 rather than 100.
    if (_drag)
        _drag->anchor_at_press.rx() += offset;
    set_anchor(_anchor + QPointF(offset, 0.0));
}

void HorizontalRayItem::set_handle_visible(bool visible) {
    _handle_visible = visible;
    sync_geometry();
}

void HorizontalRayItem::cancel_drag() {
    if (_drag)
        set_anchor(std::exchange(_drag, std::nullopt)->anchor_at_press);
}

// Out of sight it only has no bounds. Hiding it would take the mouse away in mid-drag.
void HorizontalRayItem::sync_geometry() {
    const QRectF& area = mapping().area;
    const QPointF start = mapping().to_scene(_anchor);
    const bool in_sight =
        start.y() >= area.top() && start.y() <= area.bottom() && start.x() <= area.right();
    // An anchor left of the area still counts as in sight, because the ray runs right from it
    // across the plot.
    set_bounds_within_area(in_sight ? _pick_band() | _handle_reach() : QRectF());
}

QPainterPath HorizontalRayItem::shape() const {
    QPainterPath path;
    // Under the default odd-even rule the overlap of band and handle would count as outside, and a
    // press there would miss.
    path.setFillRule(Qt::WindingFill);
    path.addRect(_pick_band());
    path.addEllipse(_handle_reach());
    return path;
}

void HorizontalRayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QPointF start = mapping().to_scene(_anchor);
    clip_to_area(*painter);
    _line.set_pen(current_pen());
    _line.paint_horizontal(*painter, start.y(), _pick_band().left(), mapping().area.right());
    if (_handle_visible) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(current_pen().color());
        painter->drawEllipse(start, HANDLE_RADIUS_PX, HANDLE_RADIUS_PX);
    }
}

void HorizontalRayItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    Q_EMIT clicked();
    _drag.reset();
    if (movable()) {
        const double distance = QLineF(mapping().to_scene(_anchor), event->scenePos()).length();
        _drag = Drag{.anchor_at_press = _anchor,
                     .press_pos = event->scenePos(),
                     .by_handle = _handle_visible && distance <= HANDLE_HIT_RADIUS_PX};
    }
    Q_EMIT pressed();
}

void HorizontalRayItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!_drag || !_follow(*_drag, event->scenePos()))
        return;
    _drag->moved = true;
    Q_EMIT position_changed();
}

void HorizontalRayItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // Taken out of the member first, so handlers of the signals below see no drag in progress,
    // while the copy still serves the last step.
    const std::optional<Drag> drag = std::exchange(_drag, std::nullopt);
    const bool moved = drag && drag->moved;
    if (moved) {
        _follow(*drag, event->scenePos());
        Q_EMIT position_change_finished();
    }
    Q_EMIT released(moved);
}

QRectF HorizontalRayItem::_pick_band() const {
    const QRectF& area = mapping().area;
    const QPointF start = mapping().to_scene(_anchor);
    const double half_width = stroke_width() / 2.0 + HIT_MARGIN_PX;
    return {QPointF(std::max(area.left(), start.x()), start.y() - half_width),
            QPointF(area.right(), start.y() + half_width)};
}

QRectF HorizontalRayItem::_handle_reach() const {
    const QPointF start = mapping().to_scene(_anchor);
    return _handle_visible ? grown(QRectF(start, start), HANDLE_HIT_RADIUS_PX) : QRectF();
}

// By the handle, the anchor goes to the pointer itself. Elsewhere on the ray it keeps its
// distance: the pointer's whole travel since the press is added to the anchor at the press, so
// rounding does not build up from move to move.
bool HorizontalRayItem::_follow(const Drag& drag, QPointF scene_pos) {
    const QPointF wanted =
        drag.by_handle
            ? mapping().to_plot(scene_pos)
            : drag.anchor_at_press + mapping().to_plot_offset(scene_pos - drag.press_pos);
    if (!((wanted - _anchor).manhattanLength() > SAME_VALUE))
        return false;
    set_anchor(wanted);
    return true;
}

} // namespace morvane::plot
