/*
 * Shows horizontal lines, vertical lines and rays as a draggable plot item with a badge on the
 * axis. The constructors connect the item's signals to the edit signals through report_drags_of().
 * place() writes the shape's value into the item, and live_geometry() reads the item back, so it
 * also gives the value in the middle of a drag. Both restyle() and place() refresh the badge,
 * since its colours come from the style and its value from the shape.
 */
#include "chart/drawings/ui/items/line_items.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/overlays/ui/axis_badges.h"
#include "chart/plot/ui/guide_line_item.h"
#include "chart/plot/ui/horizontal_ray_item.h"

#include <algorithm>

namespace morvane::drawings {
namespace {

plot::GuideLineItem* new_guide_line(ChartCanvas& canvas, Qt::Orientation orientation) {
    return new plot::GuideLineItem(canvas.plot(), orientation,
                                   plot::GuideLineItem::Interactive::Yes);
}

QPainterPath line_path(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// Zero, negative and NaN prices all fail the comparison and give no value, which in turn leaves
// the line without a badge or label text.
std::optional<double> if_positive(double price) {
    return price > 0.0 ? std::optional(price) : std::nullopt;
}

} // namespace

// An edit starts with the first move and not with the press, so that a click changes nothing.
template <class Line>
void AxisLineItem::report_drags_of(Line& line) {
    // A press only resets the flag. A press followed by two moves gives one edit_started and two
    // edit_moved.
    connect(&line, &Line::pressed, this, [this] { _dragged = false; });
    connect(&line, &Line::position_changed, this, [this] {
        if (!std::exchange(_dragged, true))
            Q_EMIT edit_started(true);
    });
    // Connected after the lambda above: Qt runs slots in the order of their connection, so
    // edit_started goes out before the first edit_moved.
    connect(&line, &Line::position_changed, this, &DrawingItem::edit_moved);
    // The release may have moved it once more.
    connect(&line, &Line::position_change_finished, this, &DrawingItem::edit_moved);
    // Last for the same reason: listeners get the final position before they hear that the edit is
    // over.
    connect(&line, &Line::position_change_finished, this, &DrawingItem::edit_finished);
}

void AxisLineItem::set_takes_press(bool takes) {
    // With no accepted button, Qt offers the press to the items beneath, so a line that may not be
    // moved does not swallow clicks.
    main_part().setAcceptedMouseButtons(takes && state().can_move ? Qt::LeftButton : Qt::NoButton);
}

// Without a price the badge's state is cleared, so that the price shown before does not linger on
// the axis.
void AxisLineItem::show_price(LastPriceOverlayItem& badge, std::optional<double> price) const {
    if (!price) {
        badge.set_state(std::nullopt);
        return;
    }
    badge.set_state(PriceBadge{.price = *price,
                               .price_text = canvas().price_format().text(*price),
                               .fill_color = badge_color(),
                               .text_color = canvas().appearance().last_price_text_color()});
}

QColor AxisLineItem::badge_color() const {
    return style_color(shape().style, {keys::STROKE_COLOR},
                       drawing_colors(canvas().theme()).selection);
}

HLineItem::HLineItem(ChartCanvas& canvas)
    : AxisLineItem(canvas),
      _line(add_part(new_guide_line(canvas, Qt::Horizontal), Level::Main)),
      _badge(add_part(new LastPriceOverlayItem(canvas, OutsidePlot::Hide), Level::OnAxis)) {
    // The price is quantized while it is dragged, so live_geometry() reads a value that the price
    // format can show. The lambda holds the canvas by reference, so the canvas must outlive the
    // line.
    _line->set_drag_filter(
        [&canvas](double price) { return canvas.price_format().quantize(price); });
    report_drags_of(*_line);
}

Geometry HLineItem::live_geometry() const {
    return AtPrice{_line->value()};
}

void HLineItem::cancel_drag() {
    _line->cancel_drag();
}

void HLineItem::restyle() {
    // The base asks the label_text() override below, so a line without a marked price passes an
    // empty text on to its label.
    LabelledItem::restyle();
    style_line(*_line);
    show_price(*_badge, _marked_price());
}

void HLineItem::place() {
    _line->set_value(shape().price());
    show_price(*_badge, _marked_price());
}

QPainterPath HLineItem::outline() const {
    const plot::Mapping& view = canvas().mapping();
    const double y = view.scene_y(shape().price());
    return line_path({view.area.left(), y}, {view.area.right(), y});
}

QString HLineItem::label_text() const {
    return _marked_price() ? LabelledItem::label_text() : QString();
}

LabelPlace HLineItem::label_place() const {
    return price_line_label_place(shape().style, shape().price(), canvas().mapping().x, frame());
}

// The line of a pending order itself says everything on its buttons.
std::optional<double> HLineItem::_marked_price() const {
    // Both the tag and the role have to match. A pending-order line with another role is still
    // marked: at 101.5 it gives 101.5, at 0 nothing, while the order line gives nothing at any
    // price.
    const bool is_order_line = shape_tag(shape()) == ShapeTag::PendingOrderLine &&
                               shape().style.choice(keys::ROLE) == "order";
    return is_order_line ? std::nullopt : if_positive(shape().price());
}

VLineItem::VLineItem(ChartCanvas& canvas)
    : AxisLineItem(canvas),
      _line(add_part(new_guide_line(canvas, Qt::Vertical), Level::Main)),
      _badge(add_part(new TimeAxisOverlayItem(canvas, OutsidePlot::Hide), Level::OnAxis)) {
    report_drags_of(*_line);
}

Geometry VLineItem::live_geometry() const {
    // The reverse of place(): the line holds a plot x, which is turned back into a time here.
    return AtTime{canvas().time_index().time_for_plot_x(_line->value())};
}

void VLineItem::cancel_drag() {
    _line->cancel_drag();
}

void VLineItem::restyle() {
    LabelledItem::restyle();
    style_line(*_line);
    _show_time();
}

void VLineItem::place() {
    _line->set_value(frame().plot_x(shape().time()));
    _show_time();
}

QPainterPath VLineItem::outline() const {
    const plot::Mapping& view = canvas().mapping();
    // The line's value is already a plot x, as place() converted it, so only the step to scene
    // pixels is left.
    const double x = view.scene_x(_line->value());
    return line_path({x, view.area.top()}, {x, view.area.bottom()});
}

LabelPlace VLineItem::label_place() const {
    return time_line_label_place(shape(), frame());
}

// The time is taken from shape() and not from the line, so a drag shows on the badge only once the
// shape itself has changed.
void VLineItem::_show_time() {
    _badge->set_state(TimeBadge{.time = shape().time(),
                                .time_text = canvas().display_time().crosshair_text(shape().time()),
                                .fill_color = badge_color(),
                                .text_color = canvas().appearance().last_price_text_color()});
}

RayItem::RayItem(ChartCanvas& canvas)
    : AxisLineItem(canvas),
      _ray(add_part(new plot::HorizontalRayItem(canvas.plot()), Level::Main)),
      _badge(add_part(new LastPriceOverlayItem(canvas, OutsidePlot::Hide), Level::OnAxis)) {
    report_drags_of(*_ray);
}

Geometry RayItem::live_geometry() const {
    const ChartFrame chart = frame();
    const Anchor start = chart.anchor_at(_ray->anchor());
    // Keeps the end from falling before the start. With the end at 1000, a start dragged to 1300
    // moves the end to 1300, and one dragged to 700 leaves it at 1000. Both points then get the
    // start's price, so the ray stays level.
    const EpochSeconds end = std::max(shape().ends().second.time, start.time);
    return enforce_ray_geometry({start, {end, start.price}}, chart.timeframe_seconds);
}

void RayItem::shift_drag(double bars) {
    _ray->shift_x(bars);
}

void RayItem::cancel_drag() {
    _ray->cancel_drag();
}

// Its handle is a part of the ray's own item.
bool RayItem::is_handle(const QGraphicsItem& part) const {
    return &part == _ray && state().can_edit;
}

void RayItem::restyle() {
    LabelledItem::restyle();
    style_line(*_ray);
    // Uses the same flag as is_handle(), so a hidden handle is never reported as one.
    _ray->set_handle_visible(state().can_edit);
    show_price(*_badge, _marked_price());
}

void RayItem::place() {
    _ray->set_anchor(frame().plot_point(shape().ends().first));
    show_price(*_badge, _marked_price());
}

QPainterPath RayItem::outline() const {
    const plot::Mapping& view = canvas().mapping();
    const QPointF start = view.to_scene(_ray->anchor());
    // The maximum stops the path from running backwards. In a plot ending at 800, a start at 300
    // gives 300 to 800, and a start at 900 gives a path of no length at 900.
    return line_path(start, {std::max(start.x(), view.area.right()), start.y()});
}

QString RayItem::label_text() const {
    return _marked_price() ? LabelledItem::label_text() : QString();
}

LabelPlace RayItem::label_place() const {
    const plot::Range view = canvas().mapping().x;
    // The label gets only the part of the ray in view. In a view from 0 to 100, an anchor at -20
    // gives 0 to 100. An anchor at 120 lies past the right edge and gives 120 to 120 + BAR_STEP,
    // so that the range is never turned around.
    const double left = std::max(view.low, _ray->anchor().x());
    return price_line_label_place(shape().style, shape().ends().first.price,
                                  {left, std::max(view.high, left + BAR_STEP)}, frame());
}

std::optional<double> RayItem::_marked_price() const {
    return if_positive(shape().ends().first.price);
}

} // namespace morvane::drawings
