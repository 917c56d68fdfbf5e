/*
 * Draws one price alert and turns mouse input on it into signals. The price and the label offset
 * feed sync_geometry(), which works out _layout; painting, the shape and the hit tests read that
 * same layout, so what is seen and what can be clicked agree. A press is kept in _press until its
 * release or cancel_press(). Dragging the handle moves the item at once, and the release either
 * reports the new price or puts the old one back.
 */
#include "chart/alerts/ui/price_alert_item.h"

#include "chart/canvas/ui/chart_canvas.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <cmath>
#include <utility>

namespace morvane {
namespace {

constexpr double Z_VALUE = 220;
constexpr double FONT_POINTS = 9;
constexpr double BOUNDS_MARGIN = 4;
constexpr double SIGHT_MARGIN = 16; // more than the item reaches above or below its line
constexpr double DRAG_THRESHOLD_PX = 2;
constexpr double CLICK_SLACK_PX = 8;
constexpr double SAME_PRICE = 1e-9;
constexpr Millis FLASH_DURATION = 900ms;

} // namespace

PriceAlertOverlayItem::PriceAlertOverlayItem(ChartCanvas& canvas, Scheduler& scheduler,
                                             std::int64_t alert_id, double price)
    : PlotItem(canvas.plot()),
      _canvas(canvas),
      _alert_id(alert_id),
      _price(price),
      _flash_timer(scheduler) {
    setZValue(Z_VALUE);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    _look.font.setPointSizeF(FONT_POINTS);
    plot().right_axis().add_cover(this);
    PriceAlertOverlayItem::sync_geometry();
}

void PriceAlertOverlayItem::set_label_offset(double offset) {
    // exchange() stores the new offset and answers the old one, so an unchanged offset causes no
    // new layout.
    if (std::exchange(_label_offset, offset) != offset)
        sync_geometry();
}

void PriceAlertOverlayItem::flash() {
    _set_flash_active(true);
    _flash_timer.start(FLASH_DURATION, [this] { _set_flash_active(false); });
}

// Takes the press out first, so a release that still arrives finds none and does nothing. Without
// a press, neither the item nor the canvas's interaction is touched.
void PriceAlertOverlayItem::cancel_press() {
    const std::optional<Press> press = std::exchange(_press, std::nullopt);
    if (!press)
        return;
    // Set before _set_price(), which lays the item out from both values.
    _label_offset = press->start_label_offset;
    _set_price(press->start_price);
    _canvas.interaction().clear_if_idle();
}

void PriceAlertOverlayItem::sync_geometry() {
    const QRectF plot_rect = _canvas.plot_scene_rect();
    const std::optional<double> y = _canvas.scene_y_for_price(_price);
    // With a plot from 100 to 500, a line at 90 is still laid out, because its labels can reach
    // into view. At 80, or for a price without a position, layout and bounds are emptied, which
    // leaves nothing to paint or hit.
    if (!y || *y < plot_rect.top() - SIGHT_MARGIN || *y > plot_rect.bottom() + SIGHT_MARGIN) {
        _layout = {};
        set_bounds({});
        return;
    }

    _look.theme = _canvas.theme();
    _look.price_text = _canvas.price_format().text(_price);
    const double text_width = QFontMetricsF(_look.font).horizontalAdvance(_look.price_text);
    // Whole pixels keep the edges sharp.
    const double line_y = std::round(*y);
    // A y of 200.4 with a label offset of 18 puts the line at 200 and its labels at 218. The text
    // width is rounded up so that the price is not cut.
    _layout = alert_item_layout(plot_rect, _canvas.right_axis_scene_rect(), line_y,
                                line_y + _label_offset, std::ceil(text_width));
    const QRectF covered = _layout.line_band() | _layout.edit_button | _layout.pill | _layout.badge;
    set_bounds(covered.adjusted(-BOUNDS_MARGIN, -BOUNDS_MARGIN, BOUNDS_MARGIN, BOUNDS_MARGIN));
}

QPainterPath PriceAlertOverlayItem::shape() const {
    return alert_shape(_layout);
}

void PriceAlertOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->save();
    paint_alert(*painter, _layout, _look);
    painter->restore();
}

void PriceAlertOverlayItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    _set_hovered(_layout.part_at(event->scenePos()));
}

void PriceAlertOverlayItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    _set_hovered(AlertPart::None);
}

// Keeps the price and the label offset from before the drag, for going back to them. Accepting the
// event makes this item the mouse grabber, so the moves and the release come here even from
// outside its shape.
void PriceAlertOverlayItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    _press = Press{_layout.part_at(event->scenePos()), event->scenePos(), _price, _label_offset};
    if (_press->part == AlertPart::Handle)
        _canvas.interaction().mark_active();
    event->accept();
}

void PriceAlertOverlayItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    const QPointF pos = event->scenePos();
    if (!_press || _press->part != AlertPart::Handle) {
        _set_hovered(_layout.part_at(pos));
        return;
    }
    // The store would refuse a price below zero, and leave the item where no alert is.
    const double price = _canvas.price_for_scene_y(pos.y()).value_or(0.0);
    if (price <= 0.0)
        return;
    // The price follows the pointer even below the threshold, but a press that wobbles by 1 pixel
    // is undone on release. Once set, moved stays set, even if the pointer comes back.
    if (std::abs(pos.y() - _press->pos.y()) >= DRAG_THRESHOLD_PX)
        _press->moved = true;
    // What is dragged stays under the pointer.
    _label_offset = 0;
    _set_price(price);
}

void PriceAlertOverlayItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!_press || event->button() != Qt::LeftButton)
        return;
    // Emptied before the calls below, so that a cancel_press() during one of them finds nothing to
    // undo.
    const Press press = *std::exchange(_press, std::nullopt);
    _canvas.interaction().clear_if_idle();

    // A release 5 pixels from the press still counts when it has slipped off the button's edge;
    // one 20 pixels away counts only on the same part.
    const bool clicked = _layout.part_at(event->scenePos()) == press.part ||
                         QLineF(press.pos, event->scenePos()).length() <= CLICK_SLACK_PX;
    if (press.part == AlertPart::Handle)
        _finish_drag(press);
    else if (press.part == AlertPart::CloseButton && clicked)
        Q_EMIT delete_requested(_alert_id);
    else if (press.part == AlertPart::EditButton && clicked)
        Q_EMIT edit_requested(_alert_id);
}

// A drag that ends at its starting price reports nothing and gets its label offset back. After a
// real move the item stays at the new price.
void PriceAlertOverlayItem::_finish_drag(const Press& press) {
    if (press.moved && std::abs(_price - press.start_price) > SAME_PRICE)
        Q_EMIT move_finished(_alert_id, _price);
    else {
        _label_offset = press.start_label_offset;
        _set_price(press.start_price);
    }
}

void PriceAlertOverlayItem::_set_price(double price) {
    _price = price;
    sync_geometry();
}

void PriceAlertOverlayItem::_set_hovered(AlertPart part) {
    if (std::exchange(_look.hovered, part) != part)
        update();
}

// Flashing changes the look and not the geometry, so a repaint is enough.
void PriceAlertOverlayItem::_set_flash_active(bool active) {
    _look.flashing = active;
    update();
}

} // namespace morvane
