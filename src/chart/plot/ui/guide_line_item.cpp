/*
 * Turns mouse presses, moves and releases into drags of the line's value. A press opens a drag
 * record if the line is movable by then, moves pass through one helper that filters and compares
 * the value, and a release closes the record and reports whether the line moved.
 */
#include "chart/plot/ui/guide_line_item.h"

#include <QGraphicsSceneMouseEvent>
#include <cmath>
#include <utility>

namespace morvane::plot {
namespace {

constexpr double SAME_VALUE = 1e-12;

} // namespace

GuideLineItem::GuideLineItem(PlotWidget& plot, Qt::Orientation orientation, Interactive interactive)
    : InfiniteLine(plot, orientation) {
    if (interactive == Interactive::No) {
        hide();
        return;
    }
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    InfiniteLine::sync_geometry();
}

void GuideLineItem::cancel_drag() {
    if (_drag)
        set_value(std::exchange(_drag, std::nullopt)->value_at_press);
}

void GuideLineItem::mousePressEvent(QGraphicsSceneMouseEvent*) {
    Q_EMIT clicked();
    _drag = movable() ? std::optional(Drag{value()}) : std::nullopt;
    Q_EMIT pressed();
}

void GuideLineItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!_drag || !_take_value_at(event->scenePos()))
        return;
    _drag->moved = true;
    Q_EMIT position_changed();
}

void GuideLineItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    const bool moved = _drag && _drag->moved;
    // Closed before the signals go out, so a handler that calls `cancel_drag` finds nothing to put
    // back.
    _drag.reset();
    if (moved) {
        _take_value_at(event->scenePos());
        Q_EMIT position_change_finished();
    }
    Q_EMIT released(moved);
}

bool GuideLineItem::_take_value_at(QPointF scene_pos) {
    const QPointF point = mapping().to_plot(scene_pos);
    double wanted = orientation() == Qt::Horizontal ? point.y() : point.x();
    if (_drag_filter)
        wanted = _drag_filter(wanted);
    // Negated so that a NaN, from the mapping or the filter, counts as no change.
    if (!(std::abs(wanted - value()) > SAME_VALUE))
        return false;
    set_value(wanted);
    return true;
}

} // namespace morvane::plot
