// Regions that are areas: a rectangle with eight handles and an ellipse with four.
#pragma once

#include "chart/plot/ui/region_item.h"

#include <QColor>
#include <span>

namespace morvane::plot {

// A handle moves the edges it lies on and leaves the opposite ones. Dragged past those, it flips
// the area over.
class AreaRegion : public RegionItem {
    Q_OBJECT

public:
    // In plot units, so its top() is the lowest y.
    QRectF rect() const { return points().boundingRect(); }
    void set_rect(const QRectF& rect);

    void set_fill(const QColor& color);

protected:
    // Each grip is a point of the unit square, where (0, 0) is the corner of lowest x and y.
    AreaRegion(PlotWidget& plot, std::span<const QPointF> grips);

    const QColor& fill() const { return _fill; }
    QRectF scene_rect() const;

    QPolygonF handle_points(const QPolygonF& corners) const override;
    QPolygonF with_handle_at(QPolygonF corners, int handle, QPointF position) const override;

private:
    std::span<const QPointF> _grips;
    QColor _fill = Qt::transparent;
};

class RectRegion : public AreaRegion {
    Q_OBJECT

public:
    RectRegion(PlotWidget& plot, const QRectF& rect);

    QPainterPath shape() const override;

protected:
    void draw(QPainter& painter) override;
};

class EllipseRegion : public AreaRegion {
    Q_OBJECT

public:
    EllipseRegion(PlotWidget& plot, const QRectF& rect);

    QPainterPath shape() const override;

protected:
    void draw(QPainter& painter) override;
};

} // namespace morvane::plot
