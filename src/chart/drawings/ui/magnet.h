// The magnet of one chart, which pulls new points and the crosshair onto the prices of candles.
#pragma once

#include "chart/drawings/model/geometry.h"
#include "data/settings/magnet_mode.h"

#include <QObject>
#include <QPointF>

namespace morvane {
class ChartCanvas;
}

namespace morvane::drawings {

// It starts off. Its mode and radii are those of the canvas's tuning.
class Magnet : public QObject {
    Q_OBJECT

public:
    explicit Magnet(ChartCanvas& canvas);

    bool enabled() const { return _enabled; }
    MagnetMode mode() const;
    double radius_px(MagnetMode mode) const;
    // Without a mode the current one stays.
    void set_state(bool enabled, std::optional<MagnetMode> mode = std::nullopt);

    // On the nearest bar, and while the magnet is on, on a price of its candle that is within
    // reach.
    Anchor snap_point(QPointF plot_point) const;
    // The same for the crosshair, in plot units. While the magnet is off it follows freely.
    QPointF hover_point(QPointF plot_point) const;

Q_SIGNALS:
    // The switch, the mode or a radius.
    void changed();

private:
    ChartCanvas& _canvas;
    bool _enabled = false;
};

} // namespace morvane::drawings
