// Follows the pointer over a chart, shows the crosshair there in the cursor tool, and mirrors the
// crosshair of another chart.
#pragma once

#include "base/core/scheduler.h"
#include "chart/canvas/input_handler.h"
#include "chart/plot/pointer_throttle.h"

#include <QObject>
#include <functional>
#include <optional>

namespace morvane {

namespace plot {
class HairLine;
}
class ChartCanvas;
class CrosshairBadgeItem;

class Crosshair : public QObject, public InputHandler {
    Q_OBJECT

public:
    // From the plot point under the pointer to the one that is meant, as a magnet would have it.
    using Snap = std::function<QPointF(QPointF plot_point)>;

    Crosshair(ChartCanvas& canvas, Scheduler& scheduler);

    void set_snap(Snap snap) { _snap = std::move(snap); }

    // Where the pointer is on the chart, if it is there. The second is snapped.
    std::optional<QPointF> current_raw_scene_cursor_pos() const;
    std::optional<QPointF> current_scene_cursor_pos() const;

    // Takes the pointer's position now, without waiting for a move: for when the snap has changed.
    void refresh_hover();
    // Until the next move.
    void hide_local_crosshair();

    void set_external_crosshair(EpochSeconds time, double price, bool visible);

    void interrupt() override;

Q_SIGNALS:
    // Of the local crosshair. Its hiding is reported once, with time and price zero.
    void moved(morvane::EpochSeconds time, double price, bool visible);
    // The unsnapped plot point under the pointer, in any tool and at the throttled rate.
    void hovered(QPointF plot_point);

private:
    // Two lines that cross at a plot point.
    struct Lines {
        Lines(ChartCanvas& canvas, double z);
        void show_at(QPointF plot_point) const;
        void hide() const;

        plot::HairLine* vertical;
        plot::HairLine* horizontal;
    };

    struct Point {
        EpochSeconds time = 0;
        double price = 0.0;
    };

    void _on_pointer_moved(QPointF scene_pos);
    void _on_pointer_left();
    void _hover_at(QPointF scene_pos);
    void _place_badges();
    void _place_external();
    void _restyle();

    ChartCanvas& _canvas;
    plot::PointerThrottle _throttle;
    Snap _snap;
    Lines _local;
    Lines _external;
    CrosshairBadgeItem* _time_badge;
    CrosshairBadgeItem* _price_badge;
    std::optional<QPointF> _pointer_pos;
    std::optional<QPointF> _hover_pos;
    std::optional<Point> _local_point;
    std::optional<Point> _external_point;
};

} // namespace morvane
