// The base of items drawn with a pen that the user may drag: pens, hover and the movable switch.
#pragma once

#include "chart/plot/ui/plot_item.h"

#include <QPen>

#include <optional>

namespace morvane::plot {

class StrokedItem : public PlotItem {
    Q_OBJECT

public:
    using PlotItem::PlotItem;

    // Widths count scene pixels.
    const QPen& pen() const { return _pen; }
    void set_pen(const QPen& pen);
    // Shown while the pointer is over an item that takes hover. Until set, it is the pen.
    void set_hover_pen(const QPen& pen);

    bool movable() const { return _movable; }
    void set_movable(bool movable);

protected:
    bool hovered() const { return _hovered; }
    const QPen& current_pen() const { return _hovered && _hover_pen ? *_hover_pen : _pen; }
    // Of the wider pen, and at least one pixel.
    double stroke_width() const;

    // Shown over the item while it is movable.
    void set_drag_cursor(Qt::CursorShape shape);

    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override;

private:
    void _refresh_cursor();

    QPen _pen{QColor(0x94, 0xa3, 0xb8)};
    std::optional<QPen> _hover_pen;
    std::optional<Qt::CursorShape> _drag_cursor;
    bool _movable = false;
    bool _hovered = false;
};

} // namespace morvane::plot
