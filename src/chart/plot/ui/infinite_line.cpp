/*
 * Turns a value in plot units into a thin band of scene pixels, which serves as the item's bounds,
 * and strokes the line inside it. New values and new mappings both end in `sync_geometry`, and
 * `paint` reads the position from the same mapping. During a drag, the value held at the press is
 * the base for each later position and the one that a cancel restores.
 */
#include "chart/plot/ui/infinite_line.h"

#include <cmath>
#include <utility>

namespace morvane::plot {
namespace {

constexpr double HIT_MARGIN_PX = 2.0;

} // namespace

InfiniteLine::InfiniteLine(PlotWidget& plot, Qt::Orientation orientation)
    : StrokedItem(plot), _orientation(orientation) {
    set_drag_cursor(orientation == Qt::Horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    InfiniteLine::sync_geometry();
}

void InfiniteLine::set_value(double value) {
    // NaN equals nothing, itself included, so the comparison alone would let it through.
    if (!std::isfinite(value) || value == _value)
        return;
    _value = value;
    sync_geometry();
}

void InfiniteLine::sync_geometry() {
    set_bounds_within_area(_pick_band());
}

bool InfiniteLine::mouse_drag(const DragEvent& event) {
    // Movability is asked only here, so a line that is fixed in mid-drag still follows to the end.
    // A drag refused at its start leaves `_value_at_press` empty, and its later phases are refused
    // too.
    if (event.phase == DragPhase::Start && movable() && event.button == Qt::LeftButton)
        _value_at_press = _value;
    if (!_value_at_press)
        return false;

    if (event.phase == DragPhase::Cancel) {
        // Restores the old value without a signal.
        set_value(*std::exchange(_value_at_press, std::nullopt));
    } else if (event.phase == DragPhase::Finish) {
        _value_at_press.reset();
        Q_EMIT position_change_finished();
    } else {
        const QPointF offset = mapping().to_plot_offset(event.travel());
        // Counts from the press, not from the current value: pressed at 100, offsets of 2.5 and
        // then 3 give 102.5 and then 103, not 105.5.
        set_value(*_value_at_press + (_orientation == Qt::Horizontal ? offset.y() : offset.x()));
        Q_EMIT position_changed();
    }
    return true;
}

void InfiniteLine::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF& area = mapping().area;
    const double at = _scene_value();
    const QRectF bounds = boundingRect();
    _line.set_pen(current_pen());
    if (_orientation == Qt::Horizontal) {
        // The bounds are cut to the data area. A line just outside it may still have part of its
        // band inside, and then nothing is drawn.
        if (at >= bounds.top() && at <= bounds.bottom())
            _line.paint_horizontal(*painter, at, area.left(), area.right());
    } else if (at >= bounds.left() && at <= bounds.right()) {
        _line.paint_vertical(*painter, at, area.top(), area.bottom());
    }
}

double InfiniteLine::_scene_value() const {
    return _orientation == Qt::Horizontal ? mapping().scene_y(_value) : mapping().scene_x(_value);
}

QRectF InfiniteLine::_pick_band() const {
    // A line that takes no input needs no margin, and so repaints less when it moves.
    const double half_width = stroke_width() / 2.0 + (acceptHoverEvents() ? HIT_MARGIN_PX : 0.0);
    const QRectF& area = mapping().area;
    // A stroke 1 px wide that takes hover gets 0.5 + 2 on each side, a band of 5 px.
    const double side = _scene_value() - half_width;
    return _orientation == Qt::Horizontal
               ? QRectF(area.left(), side, area.width(), 2.0 * half_width)
               : QRectF(side, area.top(), 2.0 * half_width, area.height());
}

} // namespace morvane::plot
