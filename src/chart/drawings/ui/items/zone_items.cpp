/*
 * Shows a box or a circle through a plot region that is set by a rectangle. place() works that
 * rectangle out from the shape and the frame, and live_geometry() turns the region's rectangle
 * back into the ends of the shape. restyle() notes whether the shape is extended, and
 * place_in_view() reads that note, so a changed side counts there only after a restyle.
 */
#include "chart/drawings/ui/items/zone_items.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/layout/zone_layout.h"
#include "chart/drawings/style/pens.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/plot/geometry.h"
#include "chart/plot/ui/area_regions.h"

namespace morvane::drawings {

ZoneItem::ZoneItem(ChartCanvas& canvas, plot::AreaRegion* area)
    : LabelledItem(canvas), _area(add_part(area, Level::Main)) {
    report_edits_of(*_area);
}

Geometry ZoneItem::live_geometry() const {
    return zone_ends_within_view(shape(), _area->rect(), frame());
}

void ZoneItem::shift_drag(double bars) {
    _area->shift_x(bars);
}

void ZoneItem::restyle() {
    LabelledItem::restyle();
    style_region(*_area);
    _area->set_fill(shape_fill_brush(shape(), canvas().theme()).color());
    _extended = shape_extend_side(shape()) != ExtendSide::None;
}

void ZoneItem::place() {
    _area->set_rect(zone_display_plot_rect(shape(), frame()));
}

void ZoneItem::place_in_view() {
    QRectF bounds = canvas().mapping().visible_rect();
    if (_extended) {
        // The displayed rectangle is worked out from the frame too, so an extended zone is set
        // again for the new view before its bounds are.
        place();
        // It touches the edge already, and could otherwise never be dragged towards it.
        bounds.adjust(-bounds.width(), 0.0, bounds.width(), 0.0);
    }
    // With 100 to 300 in view, a plain zone is bounded by just that, and an extended one by -100
    // to 500. The vertical bounds are those of the view in both cases.
    _area->set_max_bounds(bounds);
    LabelledItem::place_in_view();
}

QRectF ZoneItem::area_on_screen() const {
    return plot::to_scene(canvas().mapping(), _area->rect());
}

BoxItem::BoxItem(ChartCanvas& canvas) : ZoneItem(canvas, new plot::RectRegion(canvas.plot(), {})) {}

QPainterPath BoxItem::outline() const {
    QPainterPath path;
    path.addRect(area_on_screen());
    return path;
}

LabelPlace BoxItem::label_place() const {
    return box_label_place(shape(), frame());
}

CircleItem::CircleItem(ChartCanvas& canvas)
    : ZoneItem(canvas, new plot::EllipseRegion(canvas.plot(), {})) {}

QPainterPath CircleItem::outline() const {
    QPainterPath path;
    path.addEllipse(area_on_screen());
    return path;
}

LabelPlace CircleItem::label_place() const {
    return circle_label_place(shape(), frame());
}

} // namespace morvane::drawings
