// A line drawn by hand: a region without handles, picked along a band of constant width.
#pragma once

#include "chart/plot/ui/cut_stroke.h"
#include "chart/plot/ui/region_item.h"

#include <QPainterPath>

namespace morvane::drawings {

class FreehandStrokeItem : public plot::RegionItem {
public:
    using RegionItem::RegionItem;

    // In plot units.
    void set_points(const QPolygonF& points) { store_points(points); }
    // The selection pen is painted under the stroke.
    void set_pens(const QPen& pen, const QPen& selection_pen);

    QPainterPath shape() const override;

protected:
    QPolygonF handle_points(const QPolygonF&) const override { return {}; }
    void draw(QPainter& painter) override;

private:
    QPolygonF _scene_points() const;

    QPen _selection_pen{Qt::NoPen};
    plot::KeptStroke _selection_outline;
    plot::KeptStroke _outline;
};

} // namespace morvane::drawings
