// Which drawing a position of the pointer means.
#pragma once

#include "chart/drawings/layout/chart_frame.h"
#include "chart/drawings/model/payload.h"

namespace morvane::drawings {

// The drawing nearest to a point of the plot, if one lies within the hit margin; else an empty id.
// Of two that are equally near, the one drawn on top wins.
QString drawing_id_by_proximity(const ShapeList& shapes, const ChartFrame& frame,
                                QPointF scene_point);

// A scene item under the pointer that belongs to a drawing.
struct ItemHit {
    QString shape_id;
    bool is_handle = false;
};

// `hits` come topmost first. The first that can be trusted decides, and else the distance.
QString drawing_id_at_scene_pos(const DrawingsPayload& payload, const QList<ItemHit>& hits,
                                const ChartFrame& frame, QPointF scene_point);

} // namespace morvane::drawings
