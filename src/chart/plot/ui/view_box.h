// The window of a plot onto its data: the visible ranges, their limits and the pixels they fill.
#pragma once

#include "chart/plot/mapping.h"
#include "chart/plot/range_limits.h"
#include "chart/plot/ui/pointer_events.h"

#include <QObject>

namespace morvane::plot {

// It never moves by itself: its owner turns `dragged` and `wheel_turned` into ranges.
class ViewBox : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const Mapping& mapping() const { return _mapping; }
    Range x_range() const { return _mapping.x; }
    Range y_range() const { return _mapping.y; }
    QRectF scene_rect() const { return _mapping.area; }

    // Ranges are taken without margin and kept within the limits; one that is not finite is
    // ignored. The signals are raised before the call returns, and only for a real change.
    void set_range(Range x, Range y);
    void set_x_range(Range x) { set_range(x, _mapping.y); }
    void set_y_range(Range y) { set_range(_mapping.x, y); }

    // Pulls the current range inside the new limits.
    void set_x_limits(const RangeLimits& limits);

    void set_scene_rect(const QRectF& area);

Q_SIGNALS:
    // The ranges or the pixels they fill changed. Comes before `range_changed`.
    void mapping_changed();
    // Right after `mapping_changed`, when every item has followed it: for what reads where the
    // items now lie, which a slot of `mapping_changed` could see before some items moved.
    void mapping_settled();
    void range_changed();

    // A drag that no item took, wherever on the plot it began.
    void dragged(const morvane::plot::DragEvent& event);
    // In eighths of a degree, positive away from the user.
    void wheel_turned(int delta);

private:
    void _apply(Range x, Range y);

    Mapping _mapping;
    RangeLimits _x_limits;
};

} // namespace morvane::plot
