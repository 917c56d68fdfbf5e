#include "chart/plot/ui/region_handle.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/region_item.h"

#include <QPainter>
#include <QPainterPath>

namespace morvane::plot {

RegionHandle::RegionHandle(RegionItem& region, int index)
    : PlotItem(&region), _region(region), _index(index) {}

QRectF RegionHandle::scene_rect() const {
    const QPointF centre = mapping().to_scene(_position);
    return grown(QRectF(centre, centre), _diameter / 2.0);
}

void RegionHandle::set_state(QPointF position, double diameter, const QColor& color) {
    _position = position;
    _diameter = diameter;
    _color = color;
    sync_geometry();
}

void RegionHandle::sync_geometry() {
    set_bounds_within_area(grown(scene_rect(), 1.0));
}

bool RegionHandle::mouse_click(const ClickEvent& event) {
    return _region.handle_click(_index, event);
}

bool RegionHandle::mouse_drag(const DragEvent& event) {
    return _region.follow_drag(event, _index);
}

QPainterPath RegionHandle::shape() const {
    QPainterPath path;
    path.addEllipse(grown(scene_rect(), 1.0));
    return path;
}

void RegionHandle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    clip_to_area(*painter);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(_color);
    painter->drawEllipse(scene_rect());
}

} // namespace morvane::plot
