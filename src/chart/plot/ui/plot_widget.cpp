#include "chart/plot/ui/plot_widget.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/device_pixels.h"
#include "chart/plot/ui/opengl_viewport.h"

#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>

namespace morvane::plot {

PlotWidget::PlotWidget(ViewportMode mode, QWidget* parent)
    : QGraphicsView(parent), _scene(_view_box) {
    if (auto surface = mode == ViewportMode::OpenGl ? make_opengl_viewport() : nullptr)
        setViewport(surface.release());
    setScene(&_scene);
    setFrameShape(NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setOptimizationFlag(DontAdjustForAntialiasing);
    viewport()->setMouseTracking(true);
    // drawBackground covers every pixel; without this they would all be filled twice.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    // Connected before any item, so that their own repaint requests find one pending and are free.
    connect(&_view_box, &ViewBox::mapping_changed, this, &PlotWidget::_repaint_all);

    _bottom_axis = new AxisItem(*this, Qt::Horizontal);
    _right_axis = new AxisItem(*this, Qt::Vertical);
    for (AxisItem* axis : {_bottom_axis, _right_axis}) {
        connect(axis, &AxisItem::thickness_changed, this, &PlotWidget::_lay_out);
        connect(axis, &AxisItem::visibleChanged, this, &PlotWidget::_lay_out);
    }
    _lay_out();
}

PlotWidget::~PlotWidget() = default;

void PlotWidget::set_background(const QColor& color) {
    _background = color.isValid() ? QColor(color.rgb()) : QColor(Qt::black);
    _repaint_all();
}

QRegion PlotWidget::exposed_region() const {
    return _exposed.isEmpty() ? QRegion(viewport()->rect()) : _exposed;
}

void PlotWidget::repaint_later(const QRectF& scene_rect) {
    // With the margin that the view gives an item's bounds.
    viewport()->update(
        viewportTransform().mapRect(scene_rect).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void PlotWidget::resizeEvent(QResizeEvent* event) {
    _lay_out();
    QGraphicsView::resizeEvent(event);
}

void PlotWidget::paintEvent(QPaintEvent* event) {
    _exposed = event->region();
    QGraphicsView::paintEvent(event);
    _exposed = {};
    Q_EMIT painted();
}

void PlotWidget::drawBackground(QPainter* painter, const QRectF&) {
    const DevicePixels device(*painter);
    device.fill(device.snap(grown(viewport()->rect(), 1.0)), _background);
}

void PlotWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (const int delta = event->angleDelta().y(); delta != 0)
        Q_EMIT _view_box.wheel_turned(delta);
}

bool PlotWidget::viewportEvent(QEvent* event) {
    const bool handled = QGraphicsView::viewportEvent(event);
    if (event->type() == QEvent::Leave)
        Q_EMIT pointer_left();
    return handled;
}

void PlotWidget::_repaint_all() {
    _scene.update();
    // The scene passes its request on at the next turn of the event loop, and forgets it if any
    // part of the view is painted before that, as happens under a translucent widget.
    viewport()->update();
}

void PlotWidget::_lay_out() {
    const QSizeF size = viewport()->size();
    _scene.setSceneRect({QPointF(), size});
    const auto room_beside = [](double whole, const AxisItem& axis) {
        return std::max(0.0, whole - (axis.isVisible() ? axis.thickness() : 0));
    };
    _view_box.set_scene_rect({0.0, 0.0, room_beside(size.width(), *_right_axis),
                              room_beside(size.height(), *_bottom_axis)});
}

} // namespace morvane::plot
