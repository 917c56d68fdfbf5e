/*
 * Keeps an item's pens, hover state and drag cursor, and calls `sync_geometry` when a pen changes,
 * since bounds may depend on its width.
 */
#include "chart/plot/ui/stroked_item.h"

#include <QCursor>

#include <algorithm>

namespace morvane::plot {
namespace {

// Items paint in pixels already, and a cosmetic pen would stay thin on a dense screen.
QPen in_scene_pixels(QPen pen) {
    pen.setCosmetic(false);
    return pen;
}

} // namespace

void StrokedItem::set_pen(const QPen& pen) {
    // Compared as it would be stored, or a cosmetic pen would differ every time.
    if (in_scene_pixels(pen) == _pen)
        return;
    _pen = in_scene_pixels(pen);
    sync_geometry();
}

void StrokedItem::set_hover_pen(const QPen& pen) {
    _hover_pen = in_scene_pixels(pen);
    sync_geometry();
}

void StrokedItem::set_movable(bool movable) {
    _movable = movable;
    // Hover stays on when the item stops being movable.
    if (movable && !acceptHoverEvents()) {
        setAcceptHoverEvents(true);
        sync_geometry();
    }
    _refresh_cursor();
}

double StrokedItem::stroke_width() const {
    // The hover pen counts even while unused, so entering and leaving need only a repaint: widths
    // 1 and 3 give 3.
    return std::max({1.0, _pen.widthF(), _hover_pen ? _hover_pen->widthF() : 0.0});
}

void StrokedItem::set_drag_cursor(Qt::CursorShape shape) {
    _drag_cursor = shape;
    _refresh_cursor();
}

void StrokedItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    _hovered = true;
    update();
}

void StrokedItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    _hovered = false;
    update();
}

void StrokedItem::_refresh_cursor() {
    if (_movable && _drag_cursor)
        setCursor(*_drag_cursor);
    else if (hasCursor())
        unsetCursor();
}

} // namespace morvane::plot
