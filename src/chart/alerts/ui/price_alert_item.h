// One alert on a chart: a line that can be dragged to another price, and buttons to edit and delete
// it. It only reports these wishes; the stored alert is not its to change.
#pragma once

#include "base/core/scheduler.h"
#include "chart/alerts/ui/alert_painting.h"
#include "chart/plot/ui/plot_item.h"

#include <cstdint>
#include <optional>

namespace morvane {

class ChartCanvas;

class PriceAlertOverlayItem : public plot::PlotItem {
    Q_OBJECT

public:
    PriceAlertOverlayItem(ChartCanvas& canvas, Scheduler& scheduler, std::int64_t alert_id,
                          double price);

    std::int64_t alert_id() const { return _alert_id; }
    double price() const { return _price; }
    const AlertItemLayout& layout() const { return _layout; }

    // How far the pill and the badge sit from the line, so as not to cover another alert's.
    void set_label_offset(double offset);

    void flash();
    bool is_flashing() const { return _look.flashing; }

    // Forgets a press whose release will not come, and puts a dragged alert back.
    void cancel_press();

    void sync_geometry() override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

Q_SIGNALS:
    void move_finished(std::int64_t alert_id, double price);
    void edit_requested(std::int64_t alert_id);
    void delete_requested(std::int64_t alert_id);

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct Press {
        AlertPart part;
        QPointF pos;
        double start_price;
        double start_label_offset;
        bool moved = false;
    };

    void _set_price(double price);
    void _set_hovered(AlertPart part);
    void _set_flash_active(bool active);
    void _finish_drag(const Press& press);

    ChartCanvas& _canvas;
    std::int64_t _alert_id;
    double _price;
    double _label_offset = 0;
    AlertItemLayout _layout;
    AlertLook _look;
    std::optional<Press> _press;
    Timer _flash_timer;
};

} // namespace morvane
