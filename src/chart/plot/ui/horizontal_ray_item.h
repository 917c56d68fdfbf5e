// A horizontal line from an anchor point to the right edge of the data area.
#pragma once

#include "chart/plot/ui/crisp_line.h"
#include "chart/plot/ui/stroked_item.h"

#include <optional>

namespace morvane::plot {

// It takes the mouse and signals as a GuideLineItem does. A drag of its handle puts the anchor
// under the pointer; a drag of its body moves the anchor as far as the pointer.
class HorizontalRayItem : public StrokedItem {
    Q_OBJECT

public:
    explicit HorizontalRayItem(PlotWidget& plot);

    // In plot units. A point that is not finite is ignored.
    QPointF anchor() const { return _anchor; }
    void set_anchor(QPointF anchor);
    // Moves the ray and the start of its drag, for when the x axis is renumbered.
    void shift_x(double offset);

    void set_handle_visible(bool visible);
    // Ends a drag without a signal and puts the ray back.
    void cancel_drag();

    void sync_geometry() override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

Q_SIGNALS:
    void clicked();
    void pressed();
    void position_changed();
    void position_change_finished();
    void released(bool moved);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct Drag {
        QPointF anchor_at_press;
        QPointF press_pos;
        bool by_handle = false;
        bool moved = false;
    };

    QRectF _pick_band() const;
    QRectF _handle_reach() const;
    bool _follow(const Drag& drag, QPointF scene_pos);

    QPointF _anchor;
    bool _handle_visible = false;
    std::optional<Drag> _drag;
    CrispLine _line;
};

} // namespace morvane::plot
