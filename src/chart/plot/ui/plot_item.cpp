#include "chart/plot/ui/plot_item.h"

#include "chart/plot/ui/plot_widget.h"

#include <QPainter>

namespace morvane::plot {

PlotItem::PlotItem(PlotWidget& plot) : _plot(plot) {
    setAcceptedMouseButtons(Qt::NoButton);
    plot.plot_scene().addItem(this);
    connect(&plot.view_box(), &ViewBox::mapping_changed, this, &PlotItem::sync_geometry);
}

PlotItem::PlotItem(PlotItem* parent) : QGraphicsObject(parent), _plot(parent->_plot) {
    setAcceptedMouseButtons(Qt::NoButton);
}

void PlotItem::discard() {
    if (!scene())
        return;
    _plot.view_box().disconnect(this);
    scene()->removeItem(this);
    deleteLater();
}

const Mapping& PlotItem::mapping() const {
    return _plot.mapping();
}

void PlotItem::set_bounds(const QRectF& bounds) {
    const QRectF usable = bounds.isValid() ? bounds : QRectF();
    if (usable != _bounds) {
        prepareGeometryChange();
        _bounds = usable;
    }
    if (!_bounds.isEmpty())
        update();
}

void PlotItem::set_bounds_within_area(const QRectF& bounds) {
    set_bounds(bounds.isValid() ? bounds & mapping().area : QRectF());
}

void PlotItem::clip_to_area(QPainter& painter) const {
    painter.setClipRect(mapping().area.toRect(), Qt::IntersectClip);
}

} // namespace morvane::plot
