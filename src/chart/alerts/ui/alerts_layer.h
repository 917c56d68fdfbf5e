// The price alerts that one chart draws.
#pragma once

#include "chart/alerts/alert_policy.h"
#include "chart/canvas/input_handler.h"

#include <QObject>
#include <vector>

namespace morvane {

class ChartCanvas;
class PriceAlertOverlayItem;
class Scheduler;

class AlertsLayer : public QObject, public InputHandler {
    Q_OBJECT

public:
    AlertsLayer(ChartCanvas& canvas, Scheduler& scheduler);

    // Replaces every item, which ends a drag or a flash.
    void set_price_alerts(const PriceAlerts& alerts);
    // Does nothing for an alert that is not drawn here.
    void flash_price_alert(std::int64_t alert_id);
    void refresh_price_alert_items();

    bool claims(QPointF scene_pos) const override;
    void interrupt() override;

Q_SIGNALS:
    // These come at the next turn of the event loop, since answering one replaces the item whose
    // mouse handler raised it.
    void price_alert_update_requested(std::int64_t alert_id, double price);
    void price_alert_edit_requested(std::int64_t alert_id);
    void price_alert_delete_requested(std::int64_t alert_id);

private:
    void _add_item(const PriceAlertRecord& alert);
    // Moves the pills and badges of alerts that lie close together apart, so that each is read.
    void _spread_labels();

    ChartCanvas& _canvas;
    Scheduler& _scheduler;
    std::vector<PriceAlertOverlayItem*> _items; // owned by the plot
};

} // namespace morvane
