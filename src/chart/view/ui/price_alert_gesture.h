// A right click on or beside the price axis asks for an alert at that price.
#pragma once

#include "chart/canvas/input_handler.h"

#include <QObject>

namespace morvane {

class ChartCanvas;

class PriceAlertGesture : public QObject, public InputHandler {
    Q_OBJECT

public:
    explicit PriceAlertGesture(ChartCanvas& canvas) : _canvas(canvas) {}

    bool context_menu(QPointF scene_pos) override;

Q_SIGNALS:
    void price_alert_add_requested(const QString& symbol, const QString& timeframe, double price);

private:
    ChartCanvas& _canvas;
};

} // namespace morvane
