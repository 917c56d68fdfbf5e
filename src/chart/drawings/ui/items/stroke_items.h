// The drawings that run through a list of points: the path, and pen and marker strokes.
#pragma once

#include "chart/drawings/ui/items/drawing_item.h"

namespace morvane::plot {
class PolylineRegion;
}

namespace morvane::drawings {

class FreehandStrokeItem;

class PointListItem : public DrawingItem {
public:
    Geometry live_geometry() const override;
    void shift_drag(double bars) override;

protected:
    PointListItem(ChartCanvas& canvas, plot::RegionItem* region);

    QPainterPath outline() const override;

    QPolygonF plot_points() const;

private:
    plot::RegionItem* _region;
};

// Each vertex has a handle.
class EditablePathROI : public PointListItem {
public:
    explicit EditablePathROI(ChartCanvas& canvas);

    bool has_vertex_at(QPointF scene_pos) const override;
    bool insert_vertex(QPointF scene_pos) override;

protected:
    void restyle() override;
    void place() override;

private:
    EditablePathROI(ChartCanvas& canvas, plot::PolylineRegion* path);

    plot::PolylineRegion* _path;
};

// It moves only as a whole.
class StrokeItem : public PointListItem {
public:
    explicit StrokeItem(ChartCanvas& canvas);

protected:
    void restyle() override;
    void place() override;

private:
    StrokeItem(ChartCanvas& canvas, FreehandStrokeItem* stroke);

    FreehandStrokeItem* _stroke;
};

} // namespace morvane::drawings
