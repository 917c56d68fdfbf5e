// A line drawn by hand: a region without handles, picked along a band of constant width.
#pragma once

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
    // The outline of the line under one pen, kept while the line only moves: Qt would outline it
    // again for every frame of a pan, at more cost than filling it.
    struct Outline {
        QPen pen;
        // Less its first point.
        QPolygonF shape;
        // Its figures, curves flattened.
        QList<QPolygonF> figures;

        // Whether the line is drawn by filling its outline.
        static bool fills(const QPen& with, const QPolygonF& line, const QRectF& area);
        // `area` is what can show of the line.
        void stroke(QPainter& painter, const QPen& with, const QPolygonF& line, const QRectF& area);
    };

    QPolygonF _scene_points() const;

    QPen _selection_pen{Qt::NoPen};
    Outline _selection_outline;
    Outline _outline;
};

} // namespace morvane::drawings
