// The drawings that fill an area: the box and the circle.
#pragma once

#include "chart/drawings/ui/items/labelled_item.h"

namespace morvane::plot {
class AreaRegion;
}

namespace morvane::drawings {

// Does all the work on the rectangle; a subclass brings the region to its constructor and adds the
// outline and the place of the label.
class ZoneItem : public LabelledItem {
public:
    Geometry live_geometry() const override;
    void shift_drag(double bars) override;

protected:
    ZoneItem(ChartCanvas& canvas, plot::AreaRegion* area);

    void restyle() override;
    void place() override;
    void place_in_view() override;

    // In scene pixels, from the region's current rectangle and not from the shape.
    QRectF area_on_screen() const;

private:
    plot::AreaRegion* _area;
    // Whether the shape had an extend side at the last restyle(). It widens the bounds in
    // place_in_view().
    bool _extended = false;
};

class BoxItem : public ZoneItem {
public:
    explicit BoxItem(ChartCanvas& canvas);

protected:
    QPainterPath outline() const override;
    LabelPlace label_place() const override;
};

class CircleItem : public ZoneItem {
public:
    explicit CircleItem(ChartCanvas& canvas);

protected:
    QPainterPath outline() const override;
    LabelPlace label_place() const override;
};

} // namespace morvane::drawings
