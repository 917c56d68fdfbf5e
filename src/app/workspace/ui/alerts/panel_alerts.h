// Joins the price alerts to the open panels: it gives each chart the alerts that it draws, and
// answers the panels' alert buttons and the gestures on their charts.
#pragma once

#include "chart/alerts/alert_policy.h"
#include "data/market/pair_key.h"

#include <QObject>
#include <optional>
#include <vector>

class QWidget;

namespace morvane {

class AlertController;
class CandleRepository;
class ChartPanel;
class NativeChartView;
class OpenPanels;

class PanelAlerts : public QObject {
    Q_OBJECT

public:
    // The dialogs open over `window`.
    PanelAlerts(OpenPanels& panels, AlertController& controller, CandleRepository& candles,
                QWidget& window);

private:
    void _attach_view(ChartPanel* panel, NativeChartView* view);
    std::vector<ChartPanel*> _charted_panels(const QString& symbol) const;
    void _draw(const QString& symbol, const PriceAlerts& active);
    void _flash(const QString& symbol, std::int64_t alert_id);

    void _on_price_alerts(const ChartPanel& panel);
    void _on_price_alert_add_from_chart(const PairKey& pair, int chart_id, double price);
    void _on_price_alert_edit_from_chart(std::int64_t alert_id, const QString& timeframe);
    void _on_price_alert_update_from_chart(std::int64_t alert_id, double price);
    void _on_price_alert_delete_from_chart(std::int64_t alert_id);

    std::optional<double> _last_price(const PairKey& pair) const;

    OpenPanels& _panels;
    AlertController& _controller;
    CandleRepository& _candles;
    QWidget& _window;
};

} // namespace morvane
