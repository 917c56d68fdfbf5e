// A guide line across a chart: a crosshair line, a price line, or a line that the user has drawn.
#pragma once

#include "chart/plot/ui/infinite_line.h"

#include <functional>

namespace morvane::plot {

// Unlike its base it answers the press itself, so that the handler of `clicked` can select it and
// make it movable in time for that same press to drag it. A drag puts it under the pointer.
class GuideLineItem : public InfiniteLine {
    Q_OBJECT

public:
    // An interactive line starts shown. One that is not starts hidden and lets the mouse through.
    enum class Interactive { No, Yes };
    // Turns the value under the pointer into the one to take, such as the nearest price step.
    using DragFilter = std::function<double(double value)>;

    GuideLineItem(PlotWidget& plot, Qt::Orientation orientation, Interactive interactive);

    void set_drag_filter(DragFilter filter) { _drag_filter = std::move(filter); }
    // Ends a drag without a signal and puts the line back.
    void cancel_drag();

    bool mouse_drag(const DragEvent&) override { return false; }

Q_SIGNALS:
    // A press raises `clicked`, then `pressed`. A release raises `position_change_finished` if the
    // drag ever changed the value, then `released`.
    void clicked();
    void pressed();
    void released(bool moved);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    struct Drag {
        double value_at_press = 0.0;
        bool moved = false;
    };

    bool _take_value_at(QPointF scene_pos);

    DragFilter _drag_filter;
    std::optional<Drag> _drag;
};

} // namespace morvane::plot
