#include "chart/plot/ui/crisp_line.h"

#include "chart/plot/ui/device_pixels.h"

#include <QPainter>
#include <cstring>
#include <utility>

namespace morvane::plot {
namespace {

// Strips grow in steps, so that resizing a window does not redraw them for every pixel.
constexpr int STRIP_GROWTH = 512;
constexpr int LONGEST_STRIP = 16'384;
// Past this many new pairs of colours in one line, Qt blends the rest: it lies over too many.
constexpr int MOST_NEW_BLENDS = 64;
// A part of a horizontal line this narrow has its pixels laid one by one.
constexpr int MOST_BLENDED_COLUMNS = 16;

} // namespace

void CrispLine::set_pen(const QPen& pen) {
    if (pen == _pen)
        return;
    Kept now{_pen, _strip_ratio, std::move(_horizontal_strip), std::move(_vertical_strip)};
    if (pen == _before.pen) {
        _pen = pen;
        _strip_ratio = _before.ratio;
        _horizontal_strip = std::move(_before.horizontal);
        _vertical_strip = std::move(_before.vertical);
    } else {
        _pen = pen;
        _strip_ratio = 0.0;
        _horizontal_strip = _vertical_strip = Strip();
    }
    _before = std::move(now);
}

void CrispLine::paint_horizontal(QPainter& painter, double y, double left, double right) {
    _paint(painter, DevicePixels(painter), Qt::Horizontal, y, left, right);
}

void CrispLine::paint_vertical(QPainter& painter, double x, double top, double bottom) {
    _paint(painter, DevicePixels(painter), Qt::Vertical, x, top, bottom);
}

void CrispLine::paint_horizontal(QPainter& painter, const DevicePixels& device, double y,
                                 double left, double right) {
    _paint(painter, device, Qt::Horizontal, y, left, right);
}

void CrispLine::paint_vertical(QPainter& painter, const DevicePixels& device, double x, double top,
                               double bottom) {
    _paint(painter, device, Qt::Vertical, x, top, bottom);
}

QRect CrispLine::device_rect(const DeviceGrid& grid, Qt::Orientation orientation, double across,
                             double from, double to) const {
    const int start = grid.pixel(from);
    const int length = std::min(grid.pixel(to) - start, LONGEST_STRIP);
    if (_pen.style() == Qt::NoPen || length <= 0)
        return {};
    const int width = _thickness(grid);
    const int side = grid.band_start(across, width);
    return orientation == Qt::Horizontal ? QRect(start, side, length, width)
                                         : QRect(side, start, width, length);
}

void CrispLine::_paint(QPainter& painter, const DevicePixels& device, Qt::Orientation orientation,
                       double across, double from, double to) {
    const QRect target = device_rect(device, orientation, across, from, to);
    if (target.isEmpty())
        return;
    const int length = orientation == Qt::Horizontal ? target.width() : target.height();
    if (_pen.style() == Qt::SolidLine && _edges == Edges::Hard) {
        device.fill(target, _pen.color());
        return;
    }
    const Strip& strip = _strip(orientation, length, device);
    // Qt blends a strip a row at a time, which costs a tall one dearly and a wide one little.
    if (orientation == Qt::Vertical && _lay_on_window(painter, device, orientation, target, strip))
        return;
    if (orientation == Qt::Horizontal && _lay_over_plain(painter, device, target, strip))
        return;
    device.for_each_exposed(target, [&](const QRect& part) {
        painter.drawImage(part.topLeft(), strip.image, part.translated(-target.topLeft()));
    });
}

// Each pixel of the strip that holds ink is laid once over the one below it, as Qt would lay it.
bool CrispLine::_lay_on_window(QPainter& painter, const DevicePixels& device,
                               Qt::Orientation orientation, const QRect& target,
                               const Strip& strip) const {
    std::optional<WindowPixels> window = device.window_pixels();
    if (!window)
        return false;
    Blend blend{.most_learnt = window->learnt() + MOST_NEW_BLENDS};
    for (const QRect& exposed : device.exposed()) {
        if (const QRect part = exposed & target & window->bounds(); !part.isEmpty())
            _lay_part(painter, *window, orientation, target, strip, part, blend);
    }
    return true;
}

void CrispLine::_lay_part(QPainter& painter, const WindowPixels& window,
                          Qt::Orientation orientation, const QRect& target, const Strip& strip,
                          const QRect& part, Blend& blend) {
    const bool horizontal = orientation == Qt::Horizontal;
    const qsizetype ink_row = strip.image.bytesPerLine() / qsizetype{sizeof(QRgb)};
    // Steps along the line and across it, in the strip and in the window.
    const qsizetype ink_along = horizontal ? 1 : ink_row;
    const qsizetype ink_across = horizontal ? ink_row : 1;
    const qsizetype window_along = horizontal ? 1 : window.row_step();
    const qsizetype window_across = horizontal ? window.row_step() : 1;
    const QPoint near = part.topLeft() - target.topLeft();
    const int first = horizontal ? near.x() : near.y();
    const int last = first + (horizontal ? part.width() : part.height()) - 1;
    const int sides = horizontal ? part.height() : part.width();
    // The pixels at the start of the line, on the part's first side.
    const QPoint side_start = horizontal ? QPoint(0, near.y()) : QPoint(near.x(), 0);
    const QRgb* const ink = reinterpret_cast<const QRgb*>(strip.image.constBits()) +
                            side_start.y() * ink_row + side_start.x();
    QRgb* const under = window.pixel(target.topLeft() + side_start);
    for (auto at = std::ranges::lower_bound(strip.inked, first);
         at != strip.inked.end() && *at <= last; ++at) {
        if (window.learnt() > blend.most_learnt) {
            const QRect rest = horizontal ? part.adjusted(*at - first, 0, 0, 0)
                                          : part.adjusted(0, *at - first, 0, 0);
            painter.setClipRect(rest);
            painter.drawImage(rest.topLeft(), strip.image, rest.translated(-target.topLeft()));
            return;
        }
        const QRgb* top = ink + *at * ink_along;
        QRgb* below = under + *at * window_along;
        for (int side = 0; side < sides; ++side, top += ink_across, below += window_across) {
            if (*top == 0)
                continue;
            // A line lies mostly over one colour: the pair before is kept at hand.
            if (*top != blend.top || *below != blend.under)
                blend = {*top, *below, window.over(*top, *below), blend.most_learnt};
            *below = blend.blended;
        }
    }
}

// Where every pixel under a row of the line has one colour, the row is the strip as Qt laid it
// over that colour, copied; any other row Qt blends.
bool CrispLine::_lay_over_plain(QPainter& painter, const DevicePixels& device, const QRect& target,
                                const Strip& strip) {
    std::optional<WindowPixels> window = device.window_pixels();
    if (!window)
        return false;
    const QImage& ink = strip.image;
    Blend blend{.most_learnt = window->learnt() + MOST_NEW_BLENDS};
    for (const QRect& exposed : device.exposed()) {
        const QRect part = exposed & target & window->bounds();
        // Across a thin repaint, such as a crosshair's, the colour under the line changes from one
        // part to the next, and laying its few pixels costs less than laying the strip anew.
        if (!part.isEmpty() && part.width() <= MOST_BLENDED_COLUMNS) {
            _lay_part(painter, *window, Qt::Horizontal, target, strip, part, blend);
            continue;
        }
        for (int y = part.top(); y <= part.bottom(); ++y) {
            QRgb* const under = window->pixel({part.left(), y});
            const auto width = static_cast<std::size_t>(part.width());
            OverPlain& over = _over_plain;
            if (over.strip != ink.cacheKey() || over.under != *under ||
                over.format != window->format()) {
                over.strip = ink.cacheKey();
                over.under = *under;
                over.format = window->format();
                over.pixels = QImage(ink.size(), over.format);
                for (int side = 0; side < ink.height(); ++side) {
                    std::fill_n(reinterpret_cast<QRgb*>(over.pixels.scanLine(side)), ink.width(),
                                over.under);
                }
                QPainter(&over.pixels).drawImage(0, 0, ink);
                over.plain.assign(static_cast<std::size_t>(ink.width()), over.under);
            }
            const QRect row(part.left(), y, part.width(), 1);
            if (std::memcmp(under, over.plain.data(), width * sizeof(QRgb)) != 0) {
                // The clip of the scope's last fill may still hold.
                painter.setClipRect(row);
                painter.drawImage(row.topLeft(), ink, row.translated(-target.topLeft()));
                continue;
            }
            const auto* laid =
                reinterpret_cast<const QRgb*>(over.pixels.constScanLine(y - target.top())) +
                (part.left() - target.left());
            std::copy_n(laid, width, under);
        }
    }
    return true;
}

int CrispLine::_thickness(const DeviceGrid& grid) const {
    if (_edges == Edges::Hard)
        return grid.thickness(_pen.widthF());
    return std::max(1, static_cast<int>(std::ceil(_pen.widthF() * grid.ratio())));
}

const CrispLine::Strip& CrispLine::_strip(Qt::Orientation orientation, int length,
                                          const DeviceGrid& grid) {
    if (std::exchange(_strip_ratio, grid.ratio()) != grid.ratio())
        _horizontal_strip = _vertical_strip = Strip();
    const bool horizontal = orientation == Qt::Horizontal;
    Strip& strip = horizontal ? _horizontal_strip : _vertical_strip;
    QImage& image = strip.image;
    if ((horizontal ? image.width() : image.height()) >= length)
        return strip;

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
    painter.end();

    strip.inked.clear();
    const auto* const pixels = reinterpret_cast<const QRgb*>(image.constBits());
    const qsizetype row = image.bytesPerLine() / qsizetype{sizeof(QRgb)};
    for (int at = 0; at < size.width(); ++at) {
        for (int side = 0; side < width; ++side) {
            if (pixels[horizontal ? side * row + at : at * row + side] != 0) {
                strip.inked.push_back(at);
                break;
            }
        }
    }
    return strip;
}

} // namespace morvane::plot
