/*
 * Shows drawings made of two points as a segment region, on which subclasses hang an arrow head, a
 * measurement or a band of levels. The region keeps its ends in plot coordinates: place() writes
 * them, live_geometry() reads them back as anchors, and scene_line() maps them to pixels. The
 * arrow head and the band are laid out in pixels, so place_in_view() rebuilds them, while the
 * ruler's text follows restyle() and place().
 */
#include "chart/drawings/ui/items/segment_items.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/layout/arrow_layout.h"
#include "chart/drawings/layout/hit_distances.h"
#include "chart/drawings/layout/ruler_layout.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/drawings/ui/items/annotation_label_item.h"
#include "chart/drawings/ui/items/level_band_overlay_item.h"
#include "chart/plot/ui/line_regions.h"
#include "chart/plot/ui/point_items.h"

namespace morvane::drawings {

SegmentItem::SegmentItem(ChartCanvas& canvas)
    : LabelledItem(canvas),
      _segment(add_part(new plot::SegmentRegion(canvas.plot(), {}, {}), Level::Main)) {
    // It lights up under the pointer just where a press would select it.
    _segment->set_pick_band(2.0 * HIT_MARGIN_PX + 1.0);
    report_edits_of(*_segment);
}

Geometry SegmentItem::live_geometry() const {
    const ChartFrame chart = frame();
    // Read from the region and not from shape(), so an unfinished drag is included.
    return TwoPoints{chart.anchor_at(_segment->start()), chart.anchor_at(_segment->end())};
}

void SegmentItem::shift_drag(double bars) {
    _segment->shift_x(bars);
}

void SegmentItem::restyle() {
    LabelledItem::restyle();
    style_region(*_segment);
}

void SegmentItem::place() {
    const QLineF line = frame().plot_line(shape().ends());
    _segment->set_ends(line.p1(), line.p2());
}

QPainterPath SegmentItem::outline() const {
    const QLineF line = scene_line();
    QPainterPath path(line.p1());
    path.lineTo(line.p2());
    return path;
}

LabelPlace SegmentItem::label_place() const {
    return segment_label_place(shape(), frame());
}

QLineF SegmentItem::scene_line() const {
    const plot::Mapping& view = canvas().mapping();
    return {view.to_scene(_segment->start()), view.to_scene(_segment->end())};
}

ArrowItem::ArrowItem(ChartCanvas& canvas)
    : SegmentItem(canvas), _head(add_part(new plot::PolygonItem(canvas.plot()), Level::Over)) {}

void ArrowItem::restyle() {
    SegmentItem::restyle();
    const QPen shaft = pen();
    // The head copies the shaft's colour and width but not its dashes, and the miter join keeps
    // its corners sharp.
    _head->set_pen({shaft.color(), shaft.widthF(), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin});
    _head->set_brush(shaft.color());
}

// The base's version is not called: label_text() is empty here, so there is no label to place.
void ArrowItem::place_in_view() {
    // The corners are worked out in pixels, where the two axes have the same scale, and then
    // mapped back to the plot coordinates that the head stores. The width is the one that
    // restyle() gave the head's pen.
    QPolygonF corners = arrow_head_polygon_points(scene_line(), _head->pen().widthF());
    for (QPointF& corner : corners)
        corner = canvas().mapping().to_plot(corner);
    _head->set_points(corners);
}

RulerItem::RulerItem(ChartCanvas& canvas)
    : SegmentItem(canvas),
      _measurement(add_part(new AnnotationLabelItem(canvas.plot()), Level::Over)) {}

void RulerItem::restyle() {
    SegmentItem::restyle();
    _show_measurement();
}

void RulerItem::place() {
    SegmentItem::place();
    _show_measurement();
}

// Called from both restyle() and place(), since the layout depends on the selection as well as on
// the two ends.
void RulerItem::_show_measurement() {
    const RulerLabelLayout layout =
        ruler_overlay_label_layout(shape().ends(), frame(), state().pen_selected);
    QFont font;
    font.setPointSize(layout.font_size);
    _measurement->set_look({.text = layout.text,
                            .font = font,
                            .text_color = style_color(shape().style, {keys::STROKE_COLOR},
                                                      drawing_colors(canvas().theme()).selection)});
    _measurement->set_place({layout.position, layout.anchor});
}

// The base constructor has already made the segment, so the band can take a reference to it as its
// guide.
LevelsItem::LevelsItem(ChartCanvas& canvas, Layout layout, Extent extent)
    : SegmentItem(canvas),
      _layout(layout),
      _extent(extent),
      _band(add_part(new LevelBandOverlayItem(canvas.plot(), segment()), Level::Under)) {}

void LevelsItem::place_in_view() {
    const ChartFrame chart = frame();
    const LevelBandLook look{
        .theme = canvas().theme(),
        .selected = state().pen_selected,
        .measure = [this](const QString& text, int size) { return _band->measure(text, size); }};
    // A drawing that may not be moved gets an empty body, so its band takes no drags.
    const QRectF body =
        state().can_move ? level_band_scene_rect(_extent(shape(), chart), chart.pixels) : QRectF();
    _band->set_layout(_layout(shape(), chart, look), body);
}

QPainterPath LevelsItem::outline() const {
    // A fully transparent guide has no outline, so that nothing is traced along a line that cannot
    // be seen. An alpha of 1 already counts as visible.
    const bool guide_hidden = segment().pen().color().alpha() == 0;
    return guide_hidden ? QPainterPath() : SegmentItem::outline();
}

} // namespace morvane::drawings
