#include "chart/plot/ui/crisp_line.h"

#include "chart/plot/ui/device_pixels.h"

#include <QPainter>
#include <utility>

namespace morvane::plot {
namespace {

// Strips grow in steps, so that resizing a window does not redraw them for every pixel.
constexpr int STRIP_GROWTH = 512;
constexpr int LONGEST_STRIP = 16'384;

} // namespace

void CrispLine::set_pen(const QPen& pen) {
    if (pen == _pen)
        return;
    _pen = pen;
    _strip_ratio = 0.0;
}

void CrispLine::paint_horizontal(QPainter& painter, double y, double left, double right) {
    _paint(painter, Qt::Horizontal, y, left, right);
}

void CrispLine::paint_vertical(QPainter& painter, double x, double top, double bottom) {
    _paint(painter, Qt::Vertical, x, top, bottom);
}

void CrispLine::_paint(QPainter& painter, Qt::Orientation orientation, double across, double from,
                       double to) {
    const DevicePixels device(painter);
    const int start = device.pixel(from);
    const int length = std::min(device.pixel(to) - start, LONGEST_STRIP);
    if (_pen.style() == Qt::NoPen || length <= 0)
        return;

    const int width = _thickness(device);
    const int side = device.band_start(across, width);
    const QRect target = orientation == Qt::Horizontal ? QRect(start, side, length, width)
                                                       : QRect(side, start, width, length);
    if (_pen.style() == Qt::SolidLine && _edges == Edges::Hard) {
        device.fill(target, _pen.color());
        return;
    }
    device.for_each_exposed(target, [&](const QRect& part) {
        painter.drawImage(part.topLeft(), _strip(orientation, length, device),
                          part.translated(-target.topLeft()));
    });
}

int CrispLine::_thickness(const DeviceGrid& grid) const {
    if (_edges == Edges::Hard)
        return grid.thickness(_pen.widthF());
    return std::max(1, static_cast<int>(std::ceil(_pen.widthF() * grid.ratio())));
}

const QImage& CrispLine::_strip(Qt::Orientation orientation, int length, const DeviceGrid& grid) {
    if (std::exchange(_strip_ratio, grid.ratio()) != grid.ratio())
        _horizontal_strip = _vertical_strip = QImage();
    const bool horizontal = orientation == Qt::Horizontal;
    QImage& image = horizontal ? _horizontal_strip : _vertical_strip;
    if ((horizontal ? image.width() : image.height()) >= length)
        return image;

    const int width = _thickness(grid);
    const QSize size((length / STRIP_GROWTH + 1) * STRIP_GROWTH, width);
    image = QImage(horizontal ? size : size.transposed(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // Dashes are filled one by one: Qt strokes thin pens by a route that shifts and smears them.
    const bool soft = _edges == Edges::Soft;
    const double ink = soft ? std::max(_pen.widthF(), 0.1) * grid.ratio() : width;
    const double dash_unit = std::max(ink, 1.0);
    QList<qreal> pattern = _pen.dashPattern();
    if (pattern.isEmpty())
        pattern = {static_cast<double>(size.width()), 0.0};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, soft);
    double along = 0.0;
    for (qsizetype i = 0; along < size.width(); i = (i + 2) % pattern.size()) {
        const double dash = std::max(pattern[i] * dash_unit, 1.0);
        const QRectF rect(std::round(along), (width - ink) / 2.0, soft ? dash : std::round(dash),
                          ink);
        painter.fillRect(horizontal ? rect
                                    : QRectF(rect.y(), rect.x(), rect.height(), rect.width()),
                         _pen.color());
        along += dash + pattern[i + 1] * dash_unit;
    }
    return image;
}

} // namespace morvane::plot
