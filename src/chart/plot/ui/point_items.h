// Items that show a list of plot points and take no input: a polygon and dots.
#pragma once

#include "chart/plot/ui/stroked_item.h"

#include <QBrush>
#include <QPolygonF>

namespace morvane::plot {

class PointsItem : public StrokedItem {
    Q_OBJECT

public:
    using StrokedItem::StrokedItem;

    // In plot units.
    const QPolygonF& points() const { return _points; }
    void set_points(const QPolygonF& points);
    void set_brush(const QBrush& brush);

    void sync_geometry() override;
    // Empty, so that a search for the item under the pointer passes over it.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    // How far the painting may reach beyond the points, in pixels.
    virtual double reach() const { return stroke_width() + 1.0; }
    virtual void draw(QPainter& painter, const QPolygonF& scene_points) = 0;

private:
    QPolygonF _points;
    QRectF _extent;
    QBrush _brush;
};

class PolygonItem : public PointsItem {
public:
    using PointsItem::PointsItem;

protected:
    double reach() const override;
    void draw(QPainter& painter, const QPolygonF& scene_points) override;
};

class DotsItem : public PointsItem {
public:
    using PointsItem::PointsItem;

protected:
    double reach() const override { return PointsItem::reach() + _diameter / 2.0; }
    void draw(QPainter& painter, const QPolygonF& scene_points) override;

private:
    double _diameter = 6.0;
};

} // namespace morvane::plot
