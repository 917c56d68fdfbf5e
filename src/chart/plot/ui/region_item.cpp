/*
 * Holds the points of a figure and turns clicks and drags on it into signals and new points. Body
 * drags enter through `mouse_drag` and handle drags straight through `follow_drag`, which keeps
 * `_drag` from Start to Finish or Cancel. New points go through `store_points`, which refreshes
 * the extent, the handles and the bounds and raises no signal, so its callers raise their own.
 */
#include "chart/plot/ui/region_item.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/cut_stroke.h"
#include "chart/plot/ui/region_handle.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>

namespace morvane::plot {

RegionItem::RegionItem(PlotWidget& plot) : StrokedItem(plot) {
    setAcceptHoverEvents(true);
}

void RegionItem::shift_x(double offset) {
    // The press and the saved points move together, so the drag's offset is unchanged: a press at
    // 100 and a point at 90, shifted by -50, become 50 and 40, still 10 apart.
    if (_drag) {
        _drag->points_at_press.translate(offset, 0.0);
        _drag->press.rx() += offset;
    }
    if (_max_bounds)
        _max_bounds->translate(offset, 0.0);
    store_points(_points.translated(offset, 0.0));
}

void RegionItem::set_pick_band(double pixels) {
    _pick_band = pixels;
    sync_geometry();
}

void RegionItem::set_handles_visible(bool visible) {
    _handles_visible = visible;
    _match_handles_to_points();
}

void RegionItem::set_handle_style(double diameter, const QColor& color) {
    _handle_diameter = diameter;
    _handle_color = color;
    _match_handles_to_points();
}

void RegionItem::sync_geometry() {
    // Covers the band that `shape` answers for, with a pixel to spare: a stroke of 2 and a band of
    // 8 reach 8 / 2 + 1 = 5 pixels.
    const double reach = std::max(stroke_width(), _pick_band) / 2.0 + 1.0;
    set_bounds_within_area(_points.isEmpty() ? QRectF()
                                             : grown(to_scene(mapping(), _extent), reach));
    // Hidden handles may lag behind the mapping; `set_handles_visible` places them anew before it
    // shows them.
    if (_handles_visible) {
        for (RegionHandle* handle : _handles)
            handle->sync_geometry();
    }
}

bool RegionItem::mouse_click(const ClickEvent& event) {
    if (event.button != Qt::LeftButton)
        return false;
    Q_EMIT clicked();
    return true;
}

bool RegionItem::mouse_drag(const DragEvent& event) {
    // Asked at Start only, so a drag under way runs to its end even if the region stops being
    // movable.
    if (event.phase == DragPhase::Start && !movable())
        return false;
    return follow_drag(event, std::nullopt);
}

QPainterPath RegionItem::shape() const {
    QPainterPath line;
    line.addPolygon(to_scene(mapping(), _points));
    return band_around(line);
}

void RegionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    clip_to_area(*painter);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(current_pen());
    draw(*painter);
}

void RegionItem::store_points(const QPolygonF& points) {
    _points = points;
    _extent = points.boundingRect();
    _match_handles_to_points();
    sync_geometry();
}

void RegionItem::edit_points(const QPolygonF& points) {
    Q_EMIT change_started();
    store_points(points);
    Q_EMIT changed();
    Q_EMIT change_finished();
}

QPainterPath RegionItem::band_around(const QPainterPath& line) const {
    QPainterPathStroker stroker;
    stroker.setWidth(std::max(stroke_width(), _pick_band));
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

QPolygonF RegionItem::with_handle_at(QPolygonF points, int handle, QPointF position) const {
    points[handle] = position;
    return points;
}

void RegionItem::draw(QPainter& painter) {
    draw_polyline_within(painter, to_scene(mapping(), _points), mapping().area);
}

bool RegionItem::handle_click(int, const ClickEvent& event) {
    return RegionItem::mouse_click(event);
}

bool RegionItem::follow_drag(const DragEvent& event, std::optional<int> handle) {
    if (event.phase == DragPhase::Start) {
        if (event.button != Qt::LeftButton)
            return false;
        // Stored before the signal, so `dragging` is already true in its slots.
        _drag = Drag{_points, mapping().to_plot(event.press_pos), handle};
        Q_EMIT change_started();
    }
    if (!_drag)
        return true;

    if (event.phase == DragPhase::Cancel) {
        // Clears `_drag` first, while the value taken out of it lives on until `store_points`
        // returns.
        store_points(std::exchange(_drag, std::nullopt)->points_at_press);
    } else if (event.phase == DragPhase::Finish) {
        _drag.reset();
        Q_EMIT change_finished();
    } else {
        store_points(_dragged_points(mapping().to_plot(event.scene_pos) - _drag->press));
        Q_EMIT changed();
    }
    return true;
}

// Measured from the press, so that an owner who rounds the geometry meanwhile causes no drift.
QPolygonF RegionItem::_dragged_points(QPointF offset) const {
    const QPolygonF& start = _drag->points_at_press;
    const auto bounded = [&](const QRectF& moved) {
        return _max_bounds ? offset_within(moved, offset, *_max_bounds) : offset;
    };
    if (!_drag->handle)
        return start.translated(bounded(start.boundingRect()));
    const QPointF grip = handle_points(start).at(*_drag->handle);
    // The grip alone is held to the bounds, as an empty rectangle, where a body drag holds the
    // whole bounding box.
    return with_handle_at(start, *_drag->handle, grip + bounded(QRectF(grip, grip)));
}

void RegionItem::_match_handles_to_points() {
    const QPolygonF positions = handle_points(_points);
    // Handles come and go at the back only, so the one at place i keeps index i. When five points
    // become four by losing the second, the fifth handle is discarded and the others take new
    // positions.
    while (std::ssize(_handles) > positions.size()) {
        _handles.back()->discard();
        _handles.pop_back();
    }
    while (std::ssize(_handles) < positions.size())
        _handles.push_back(new RegionHandle(*this, static_cast<int>(_handles.size())));

    for (std::size_t i = 0; i < _handles.size(); ++i) {
        _handles[i]->set_state(positions[static_cast<qsizetype>(i)], _handle_diameter,
                               _handle_color);
        _handles[i]->setVisible(_handles_visible);
    }
}

} // namespace morvane::plot
