// A round grip on a region, of a fixed size in pixels. It is a child item of the region.
#pragma once

#include "chart/plot/ui/plot_item.h"

#include <QColor>

namespace morvane::plot {

class RegionItem;

class RegionHandle : public PlotItem {
    Q_OBJECT

public:
    RegionHandle(RegionItem& region, int index);

    // Right whether or not the handle is shown.
    QRectF scene_rect() const;
    void set_state(QPointF position, double diameter, const QColor& color);

    void sync_geometry() override;
    bool mouse_click(const ClickEvent& event) override;
    bool mouse_drag(const DragEvent& event) override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    RegionItem& _region;
    int _index;
    QPointF _position;
    double _diameter = 0.0;
    QColor _color;
};

} // namespace morvane::plot
