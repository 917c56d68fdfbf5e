/*
 * Turns clicks and calls into edits of a polyline's vertices. An edit changes a copy of the points
 * and hands it to `edit_points`, while the constructors and setters go through `store_points`.
 * Removal by mouse runs from a right click on a handle through a menu to `remove_point`.
 */
#include "chart/plot/ui/line_regions.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/plot_widget.h"

#include <QMenu>

namespace morvane::plot {

SegmentRegion::SegmentRegion(PlotWidget& plot, QPointF start, QPointF end) : RegionItem(plot) {
    set_ends(start, end);
}

PolylineRegion::PolylineRegion(PlotWidget& plot, const QPolygonF& points) : RegionItem(plot) {
    set_pick_band(INSERT_TOLERANCE_PX);
    set_points(points);
}

bool PolylineRegion::insert_point_from_scene_pos(QPointF scene_pos) {
    // Searched in scene pixels, so the tolerance looks the same at every zoom.
    const std::optional<int> segment =
        nearest_segment(to_scene(mapping(), points()), scene_pos, INSERT_TOLERANCE_PX);
    if (!segment)
        return false;
    QPolygonF edited = points();
    // Segment i joins vertices i and i + 1, so a hit on segment 0 of A, B, C gives A, P, B, C.
    edited.insert(*segment + 1, mapping().to_plot(scene_pos));
    edit_points(edited);
    return true;
}

bool PolylineRegion::remove_point(int index) {
    // The menu calls this some time after it opened, when the points may have changed, so both the
    // count and the index are checked again.
    if (!_can_remove_point() || index < 0 || index >= points().size())
        return false;
    QPolygonF edited = points();
    edited.removeAt(index);
    edit_points(edited);
    return true;
}

// A long path is outlined once for all the frames of a pan.
void PolylineRegion::draw(QPainter& painter) {
    _stroke.stroke(painter, painter.pen(), to_scene(mapping(), points()), mapping().area);
}

bool PolylineRegion::handle_click(int handle, const ClickEvent& event) {
    if (event.button != Qt::RightButton)
        return RegionItem::handle_click(handle, event);
    _offer_removal(handle, event.scene_pos);
    return true;
}

// Opened by the click, because a chart keeps context menu events to itself.
void PolylineRegion::_offer_removal(int index, QPointF scene_pos) {
    auto* menu = new QMenu(&plot());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The plot owns the menu, so it would otherwise outlive the region; closing also deletes it.
    connect(this, &QObject::destroyed, menu, &QMenu::close);
    QAction* remove = menu->addAction("Remove point", this, [this, index] { remove_point(index); });
    remove->setEnabled(_can_remove_point());
    menu->popup(plot().viewport()->mapToGlobal(scene_pos.toPoint()));
}

} // namespace morvane::plot
