// The soft halo along the outline of the selected drawing.
#pragma once

#include "chart/plot/ui/plot_item.h"

#include <QColor>
#include <QPainterPath>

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

    QPainterPath _outline;
    QColor _color;
    double _line_width = 1.0;
};

} // namespace morvane::drawings
