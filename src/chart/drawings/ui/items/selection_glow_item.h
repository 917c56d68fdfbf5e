// The soft halo along the outline of the selected drawing.
#pragma once

#include "chart/plot/ui/plot_item.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <array>

namespace morvane::drawings {

// A few faint strokes stand in for a blur, which would redo every pixel of a large drawing's
// rectangle in each frame.
class SelectionGlowItem : public plot::PlotItem {
public:
    using PlotItem::PlotItem;

    void set_look(const QColor& color, double line_width);
    // In pixels. An empty one shows nothing.
    void set_outline(const QPainterPath& outline);

    void sync_geometry() override;
    QPainterPath shape() const override { return {}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    // How far the widest ring reaches from the outline.
    double _reach() const;
    // The pen of a ring, widest first, in `color` at the ring's strength.
    QPen _ring_pen(std::size_t ring, QColor color) const;
    // `moved` is the outline less its first point.
    void _keep_rings_of(const QPainterPath& moved);

    QPainterPath _outline;
    QColor _color;
    double _line_width = 1.0;

    // The rings around the whole outline, less its first point, kept while the outline only moves,
    // so that a pan does not outline the thousands of corners of a hand-drawn line again.
    QPainterPath _kept_shape;
    double _kept_width = 0.0;
    std::array<QList<QPolygonF>, 3> _kept_rings;
};

} // namespace morvane::drawings
