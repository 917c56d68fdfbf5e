// The soft halo along the outline of the selected drawing.
#pragma once

#include "chart/plot/ui/plot_item.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <array>
#include <vector>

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

    // How many times the glow has been drawn anew rather than moved.
    int times_drawn() const { return _times_drawn; }

private:
    // The glow in the opaque colour, drawn once and moved with the outline.
    struct Layer {
        QImage image;
        // Where the image lies, in device pixels from the whole pixel that holds the outline's
        // first point.
        QRect rect;
        // Where in that pixel the first point lay when the layer was drawn.
        QPointF fraction;
        QColor color;
        double ratio = 0.0;
        // Drawn from the kept rings, not cut to the layer.
        bool from_rings = false;
    };

    // How far the widest ring reaches from the outline.
    double _reach() const;
    // The pen of a ring, widest first, in `color` at the ring's strength.
    QPen _ring_pen(std::size_t ring, QColor color) const;
    // `moved` is the outline less its first point. Whether it differs from the kept one.
    bool _keep_shape_of(const QPainterPath& moved);
    void _keep_rings();
    // Paints the glow in `layer.color` within `layer.rect`, from the whole pixel `whole`.
    void _draw_layer(Layer& layer, QPoint whole);
    // Keeps the layers last used, within what a plot of this many device pixels allows.
    void _forget_layers_beyond(QSize plot);

    QPainterPath _outline;
    QColor _color;
    double _line_width = 1.0;

    // The outline less its first point, and the rings around the whole of it, kept while the
    // outline only moves, so that a pan does not outline the thousands of corners of a hand-drawn
    // line again.
    QPainterPath _kept_shape;
    double _kept_width = 0.0;
    bool _rings_kept = false;
    std::array<QList<QPolygonF>, 3> _kept_rings;
    // The one last used first.
    std::vector<Layer> _layers;
    int _times_drawn = 0;
};

} // namespace morvane::drawings
