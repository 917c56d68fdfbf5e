/*
 * Keeps one item for each alert of the chart and replaces them all when a new list comes. The
 * items lay themselves out first and the labels are spread afterwards from the lines' heights, so
 * the spreading has to follow each rebuild and each change of geometry. What the trader asks of an
 * item goes out as this layer's own signal, by way of the event loop.
 */
#include "chart/alerts/ui/alerts_layer.h"

#include "chart/alerts/ui/price_alert_item.h"

#include <algorithm>
#include <utility>

namespace morvane {

AlertsLayer::AlertsLayer(ChartCanvas& canvas, Scheduler& scheduler)
    : _canvas(canvas), _scheduler(scheduler) {}

void AlertsLayer::set_price_alerts(const PriceAlerts& alerts) {
    // The list is emptied before the items are touched, so that anything their leaving sets off
    // finds no old item in it. A press is cancelled while its item is still in use.
    for (PriceAlertOverlayItem* item : std::exchange(_items, {})) {
        item->cancel_press();
        item->discard();
    }
    for (const PriceAlertRecord& alert : alerts)
        _add_item(alert);
    _spread_labels();
}

void AlertsLayer::flash_price_alert(std::int64_t alert_id) {
    const auto item = std::ranges::find(_items, alert_id, &PriceAlertOverlayItem::alert_id);
    // An id that has no item here is passed over.
    if (item != _items.end())
        (*item)->flash();
}

void AlertsLayer::refresh_price_alert_items() {
    for (PriceAlertOverlayItem* item : _items)
        item->sync_geometry();
    _spread_labels();
}

// Only the alerts in sight make room for each other. Where a line lies does not hang on its label.
void AlertsLayer::_spread_labels() {
    std::vector<PriceAlertOverlayItem*> shown;
    std::vector<double> line_ys;
    for (PriceAlertOverlayItem* item : _items) {
        // An alert out of sight has an empty pill and keeps the label offset it had. Both lists
        // grow together, so an index means the same alert in each.
        if (item->layout().pill.isEmpty())
            continue;
        shown.push_back(item);
        line_ys.push_back(item->layout().line.y1());
    }
    const std::vector<double> label_ys = spread_alert_labels(line_ys);
    // Lines at 100 and 110 are too close for pills of 24, so their labels go to 93 and 117, which
    // makes the offsets -7 and 7.
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i]->set_label_offset(label_ys[i] - line_ys[i]);
}

bool AlertsLayer::claims(QPointF scene_pos) const {
    return std::ranges::any_of(
        _items, [&](const PriceAlertOverlayItem* item) { return item->contains(scene_pos); });
}

void AlertsLayer::interrupt() {
    for (PriceAlertOverlayItem* item : _items)
        item->cancel_press();
}

void AlertsLayer::_add_item(const PriceAlertRecord& alert) {
    using Item = PriceAlertOverlayItem;
    auto* item = new Item(_canvas, _scheduler, alert.id, alert.price);
    // Queued, because an answer to the request may replace the alerts and discard the very item
    // that sent it. This way the item's own handler has returned by then.
    connect(item, &Item::move_finished, this, &AlertsLayer::price_alert_update_requested,
            Qt::QueuedConnection);
    connect(item, &Item::edit_requested, this, &AlertsLayer::price_alert_edit_requested,
            Qt::QueuedConnection);
    connect(item, &Item::delete_requested, this, &AlertsLayer::price_alert_delete_requested,
            Qt::QueuedConnection);
    _items.push_back(item);
}

} // namespace morvane
