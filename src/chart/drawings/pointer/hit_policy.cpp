/*
 * Finds the drawing under the pointer, first from the item hits in the order given, then by
 * measured distance. An empty id means that there is none.
 */
#include "chart/drawings/pointer/hit_policy.h"

#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/layout/hit_distances.h"

namespace morvane::drawings {

QString drawing_id_by_proximity(const ShapeList& shapes, const ChartFrame& frame,
                                QPointF scene_point) {
    if (!frame.pixels.area.contains(scene_point))
        return {};

    QString best_id;
    double best_distance = HIT_MARGIN_PX;
    for (const DrawingShape& shape : shapes) {
        const auto measure = kind_spec(shape.kind).hit_distance;
        if (!measure || !is_drawable(shape))
            continue;
        const auto distance = measure(shape, frame, scene_point);
        // The margin is the first distance to beat and is itself included. On a tie the later
        // shape in the list wins.
        if (distance && *distance <= best_distance) {
            best_id = shape.id;
            best_distance = *distance;
        }
    }
    return best_id;
}

QString drawing_id_at_scene_pos(const DrawingsPayload& payload, const QList<ItemHit>& hits,
                                const ChartFrame& frame, QPointF scene_point) {
    for (const ItemHit& hit : hits) {
        const DrawingShape* shape = payload.find(hit.shape_id);
        // A handle selects its drawing whatever the kind; a hit on the body counts only where the
        // kind allows it, and otherwise the distance decides.
        if (shape && (hit.is_handle || kind_spec(shape->kind).direct_hit_selects))
            return shape->id;
    }
    return drawing_id_by_proximity(payload.shapes, frame, scene_point);
}

} // namespace morvane::drawings
