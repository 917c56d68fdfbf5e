/*
 * Draws one horizontal or vertical line across the data area and, as it changes, asks the viewport
 * to update only the pixels around it. A new value or pen on a shown line is bracketed by two
 * requests, the first worked out from the old state and the second from the new. Painting uses the
 * same pixel rectangle to skip exposures that miss the line.
 */
#include "chart/plot/ui/hair_line.h"

#include "chart/plot/ui/device_pixels.h"
#include "chart/plot/ui/plot_widget.h"

#include <cmath>

namespace morvane::plot {

HairLine::HairLine(PlotWidget& plot, Qt::Orientation orientation)
    : PlotItem(plot), _orientation(orientation) {
    HairLine::sync_geometry();
}

void HairLine::set_value(double value) {
    if (!std::isfinite(value) || value == _value)
        return;
    if (!_shown) {
        _value = value;
        return;
    }
    _repaint_pixels();
    _value = value;
    _repaint_pixels();
}

void HairLine::set_pen(const QPen& pen) {
    QPen in_pixels = pen;
    // Cleared before the comparison, so a pen that differs from the current one only in this flag
    // repaints nothing.
    in_pixels.setCosmetic(false);
    if (in_pixels == _line.pen())
        return;
    if (_shown)
        _repaint_pixels();
    _line.set_pen(in_pixels);
    if (_shown)
        _repaint_pixels();
}

void HairLine::set_shown(bool shown) {
    if (shown == _shown)
        return;
    _shown = shown;
    // One request serves both ways, since `_pixels` takes no notice of `_shown`: the pixels to
    // draw are also those to clear.
    _repaint_pixels();
}

// A change of the mapping repaints the whole plot.
void HairLine::sync_geometry() {
    set_bounds(mapping().area);
}

void HairLine::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!_shown || !plot().exposed_region().intersects(_pixels()))
        return;
    const QRectF& area = mapping().area;
    if (_orientation == Qt::Horizontal) {
        const double at = mapping().scene_y(_value);
        if (at >= area.top() && at <= area.bottom())
            _line.paint_horizontal(*painter, at, area.left(), area.right());
    } else {
        const double at = mapping().scene_x(_value);
        if (at >= area.left() && at <= area.right())
            _line.paint_vertical(*painter, at, area.top(), area.bottom());
    }
}

QRect HairLine::_pixels() const {
    const QRectF& area = mapping().area;
    const bool horizontal = _orientation == Qt::Horizontal;
    const double at = horizontal ? mapping().scene_y(_value) : mapping().scene_x(_value);
    // A NaN position fails both comparisons and so gives no pixels either.
    if (!(horizontal ? at >= area.top() && at <= area.bottom()
                     : at >= area.left() && at <= area.right()))
        return {};
    const double ratio = plot().viewport()->devicePixelRatioF();
    const DeviceGrid grid(ratio);
    const QRect device = horizontal
                             ? _line.device_rect(grid, _orientation, at, area.left(), area.right())
                             : _line.device_rect(grid, _orientation, at, area.top(), area.bottom());
    if (device.isEmpty())
        return {};
    if (ratio == 1.0)
        return device;
    // Out to whole pixels of the viewport; at a fractional ratio the painter may also have moved
    // its origin by part of a device pixel.
    const int margin = ratio == std::round(ratio) ? 0 : 1;
    const QRectF scene(device.left() / ratio, device.top() / ratio, device.width() / ratio,
                       device.height() / ratio);
    // At a ratio of 1.5, device column 10 spans 6.67 to 7.33, which aligns to columns 6 and 7 and
    // with the margin becomes 5 to 8.
    return scene.toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

void HairLine::_repaint_pixels() const {
    if (const QRect pixels = _pixels(); !pixels.isEmpty())
        plot().viewport()->update(pixels);
}

} // namespace morvane::plot
