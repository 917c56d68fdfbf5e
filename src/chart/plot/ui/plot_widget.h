// A plot: a data area with an axis below it and one to its right, on a graphics view.
#pragma once

#include "chart/plot/ui/axis_item.h"
#include "chart/plot/ui/plot_scene.h"
#include "chart/plot/ui/view_box.h"

#include <QColor>
#include <QGraphicsView>
#include <QRegion>

namespace morvane::plot {

enum class ViewportMode { Raster, OpenGl };

// The view never scrolls or scales, so scene coordinates are the viewport's pixels. All items,
// whether they keep plot units or pixels, are top-level items of one scene and share its z order.
class PlotWidget : public QGraphicsView {
    Q_OBJECT

public:
    // OpenGL falls back to raster where it is not to be had.
    explicit PlotWidget(ViewportMode mode = ViewportMode::Raster, QWidget* parent = nullptr);
    ~PlotWidget() override;

    ViewBox& view_box() { return _view_box; }
    const ViewBox& view_box() const { return _view_box; }
    const Mapping& mapping() const { return _view_box.mapping(); }
    PlotScene& plot_scene() { return _scene; }

    AxisItem& bottom_axis() { return *_bottom_axis; }
    const AxisItem& bottom_axis() const { return *_bottom_axis; }
    AxisItem& right_axis() { return *_right_axis; }
    const AxisItem& right_axis() const { return *_right_axis; }

    void set_background(const QColor& color);
    // Opaque; every paint of the viewport begins by filling it with this.
    const QColor& background() const { return _background; }

    // While the viewport paints, the pixels being painted; otherwise the whole viewport. Lets a
    // large item skip what a thin repaint, such as a moving line's, does not touch.
    QRegion exposed_region() const;
    // Repaints part of the scene in the viewport's next paint, along with the items that change
    // meanwhile. The scene's own `update` would paint it at once, in a paint of its own.
    void repaint_later(const QRectF& scene_rect);

Q_SIGNALS:
    // After every paint of the viewport, whatever it held.
    void painted();
    void pointer_left();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void _lay_out();
    void _repaint_all();

    ViewBox _view_box;
    PlotScene _scene;
    AxisItem* _bottom_axis = nullptr;
    AxisItem* _right_axis = nullptr;
    QColor _background = Qt::black;
    QRegion _exposed;
};

} // namespace morvane::plot
