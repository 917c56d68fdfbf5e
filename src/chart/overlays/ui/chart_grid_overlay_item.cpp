/*
 * Draws grid lines at the values that two policy functions pick for the mapping's axes, within
 * bounds that are empty while the panel's grid is switched off.
 */
#include "chart/overlays/ui/chart_grid_overlay_item.h"

#include "chart/overlays/grid_policy.h"
#include "chart/plot/ui/device_pixels.h"

namespace morvane {
namespace {

constexpr double GRID_Z = -20.0;

} // namespace

ChartGridOverlayItem::ChartGridOverlayItem(ChartCanvas& canvas) : OverlayItem(canvas, GRID_Z) {
    connect(&canvas, &ChartCanvas::appearance_changed, this, &ChartGridOverlayItem::_restyle);
    // The price step decides where the horizontal lines lie and is read while painting, so a
    // repaint is enough.
    connect(&canvas, &ChartCanvas::price_format_changed, this, [this] { update(); });
    _restyle();
}

void ChartGridOverlayItem::sync_geometry() {
    set_bounds(canvas().appearance().panel.show_grid ? mapping().area : QRectF());
}

void ChartGridOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const plot::Mapping& map = mapping();
    clip_to_area(*painter);
    const plot::DevicePixels device(*painter);
    for (const double x : vertical_grid_values(map.x))
        _line.paint_vertical(*painter, device, map.scene_x(x), map.area.top(), map.area.bottom());
    for (const double price : horizontal_grid_values(map.y, canvas().price_format().step())) {
        _line.paint_horizontal(*painter, device, map.scene_y(price), map.area.left(),
                               map.area.right());
    }
}

void ChartGridOverlayItem::_restyle() {
    _line.set_pen(canvas().appearance().grid_pen());
    // The appearance carries show_grid too, so the bounds follow it. Naming the class binds the
    // call statically, as the constructor also comes through here.
    ChartGridOverlayItem::sync_geometry();
}

} // namespace morvane
