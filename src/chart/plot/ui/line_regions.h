// Regions that are lines: a segment with a handle at each end, a polyline with one at each vertex.
#pragma once

#include "chart/plot/ui/cut_stroke.h"
#include "chart/plot/ui/region_item.h"

namespace morvane::plot {

class SegmentRegion : public RegionItem {
    Q_OBJECT

public:
    SegmentRegion(PlotWidget& plot, QPointF start, QPointF end);

    QPointF start() const { return points().front(); }
    QPointF end() const { return points().back(); }
    void set_ends(QPointF start, QPointF end) { store_points({start, end}); }
};

// A right click on a vertex offers its removal.
class PolylineRegion : public RegionItem {
    Q_OBJECT

public:
    static constexpr double INSERT_TOLERANCE_PX = 12.0;

    PolylineRegion(PlotWidget& plot, const QPolygonF& points);

    void set_points(const QPolygonF& points) { store_points(points); }

    // Both count as edits by the user, and answer whether there was one. Two vertices always
    // remain.
    bool insert_point_from_scene_pos(QPointF scene_pos);
    bool remove_point(int index);

protected:
    void draw(QPainter& painter) override;
    bool handle_click(int handle, const ClickEvent& event) override;

private:
    bool _can_remove_point() const { return points().size() > 2; }
    void _offer_removal(int index, QPointF scene_pos);

    KeptStroke _stroke;
};

} // namespace morvane::plot
