#include "chart/plot/ui/plot_item.h"

#include "chart/plot/ui/plot_widget.h"

#include <QPainter>
#include <utility>

namespace morvane::plot {

PlotItem::PlotItem(PlotWidget& plot) : _plot(plot) {
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemHasNoContents);
    plot.plot_scene().addItem(this);
    connect(&plot.view_box(), &ViewBox::mapping_changed, this, &PlotItem::sync_geometry);
}

PlotItem::PlotItem(PlotItem* parent) : QGraphicsObject(parent), _plot(parent->_plot) {
    setAcceptedMouseButtons(Qt::NoButton);
    setFlag(ItemHasNoContents);
}

void PlotItem::discard() {
    if (!scene())
        return;
    _plot.view_box().disconnect(this);
    set_bounds({});
    hide();
    scene()->removeItem(this);
    // The plot may go first, as at shutdown, when the event loop has ended.
    setParent(&_plot);
    deleteLater();
}

const Mapping& PlotItem::mapping() const {
    return _plot.mapping();
}

void PlotItem::set_bounds(const QRectF& bounds) {
    const QRectF usable = bounds.isValid() ? bounds : QRectF();
    if (usable != _bounds) {
        // Qt paints an item with empty bounds as if it stood at the origin, unless told that it has
        // no contents; and once told, it no longer repaints the place where the item was.
        if (scene() && isVisible() && !_bounds.isEmpty())
            _plot.repaint_later(_repainted_with(usable));
        prepareGeometryChange();
        const QRectF previous = std::exchange(_bounds, usable);
        setFlag(ItemHasNoContents, usable.isEmpty());
        Q_EMIT bounds_changed(previous);
    }
    if (!_bounds.isEmpty())
        update();
}

// After a short move, one rectangle around both places paints less than their ragged union, in
// which an item that crosses several of its bands is painted once for each.
QRectF PlotItem::_repainted_with(const QRectF& next) const {
    const QRectF both = _bounds | next;
    const auto area = [](const QRectF& rect) { return rect.width() * rect.height(); };
    return area(both) <= area(_bounds) + area(next) ? both : _bounds;
}

void PlotItem::set_bounds_within_area(const QRectF& bounds) {
    set_bounds(bounds.isValid() ? bounds & mapping().area : QRectF());
}

void PlotItem::clip_to_area(QPainter& painter) const {
    painter.setClipRect(mapping().area.toRect(), Qt::IntersectClip);
}

} // namespace morvane::plot
