/*
 * Carries the points of a drawing to a plot region and back. place() turns the shape's stroke
 * points into plot points for the region, edits then change the region, and live_geometry() reads
 * them back as stroke points. Each public constructor makes the region and hands it to a private
 * one, so that the base holds it as a general region while the subclass keeps a typed pointer to
 * the same object.
 */
#include "chart/drawings/ui/items/stroke_items.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/style/pens.h"
#include "chart/drawings/ui/items/freehand_stroke_item.h"
#include "chart/plot/geometry.h"
#include "chart/plot/ui/line_regions.h"
#include "chart/plot/ui/region_handle.h"

#include <algorithm>

namespace morvane::drawings {

PointListItem::PointListItem(ChartCanvas& canvas, plot::RegionItem* region)
    : DrawingItem(canvas), _region(add_part(region, Level::Main)) {
    report_edits_of(*_region);
}

// Reads the region rather than shape(), so that it includes a drag or an edit that the shape does
// not hold yet.
Geometry PointListItem::live_geometry() const {
    const ChartFrame chart = frame();
    PointList list;
    for (const QPointF& point : _region->points())
        list.points.append(chart.stroke_point_at(point));
    return list;
}

void PointListItem::shift_drag(double bars) {
    _region->shift_x(bars);
}

QPainterPath PointListItem::outline() const {
    QPainterPath path;
    // The region's points are in plot units and the outline in scene pixels, so the result holds
    // only for the mapping at this moment.
    path.addPolygon(plot::to_scene(canvas().mapping(), _region->points()));
    return path;
}

QPolygonF PointListItem::plot_points() const {
    const ChartFrame chart = frame();
    QPolygonF points;
    for (const StrokePoint& point : shape().points())
        points.append(chart.plot_point(point));
    return points;
}

EditablePathROI::EditablePathROI(ChartCanvas& canvas)
    : EditablePathROI(canvas, new plot::PolylineRegion(canvas.plot(), {})) {}

EditablePathROI::EditablePathROI(ChartCanvas& canvas, plot::PolylineRegion* path)
    : PointListItem(canvas, path), _path(path) {}

bool EditablePathROI::has_vertex_at(QPointF scene_pos) const {
    return std::ranges::any_of(_path->handles(), [scene_pos](const plot::RegionHandle* handle) {
        // A hidden handle does not count, even if the position lies on it.
        return handle->isVisible() && handle->contains(scene_pos);
    });
}

bool EditablePathROI::insert_vertex(QPointF scene_pos) {
    // Without can_edit the path is never asked, so its points stay as they are.
    return state().can_edit && _path->insert_point_from_scene_pos(scene_pos);
}

void EditablePathROI::restyle() {
    style_region(*_path);
}

void EditablePathROI::place() {
    _path->set_points(plot_points());
}

StrokeItem::StrokeItem(ChartCanvas& canvas)
    : StrokeItem(canvas, new FreehandStrokeItem(canvas.plot())) {}

StrokeItem::StrokeItem(ChartCanvas& canvas, FreehandStrokeItem* stroke)
    : PointListItem(canvas, stroke), _stroke(stroke) {}

void StrokeItem::restyle() {
    const ThemeMode theme = canvas().theme();
    // A stroke that cannot be edited gets a selection pen that draws nothing. Whether it can be
    // moved is set apart from that, by can_move.
    _stroke->set_pens(freehand_pen(shape(), theme, state().pen_selected),
                      state().can_edit ? freehand_selection_pen(shape(), theme) : QPen(Qt::NoPen));
    _stroke->set_movable(state().can_move);
}

void StrokeItem::place() {
    _stroke->set_points(plot_points());
}

} // namespace morvane::drawings
