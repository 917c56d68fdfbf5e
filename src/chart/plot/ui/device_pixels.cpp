#include "chart/plot/ui/device_pixels.h"

#include <QPaintEngine>

#include <bit>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace morvane::plot {
namespace {

// Qt hands a taller translucent fill to its thread pool, which costs more than the fill itself.
constexpr int TALLEST_BLEND = 64;
constexpr QRect EVERYWHERE(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);
// Qt's set-up of a fill costs more than writing this many pixels, and Qt fills large ones faster.
constexpr int MOST_WRITTEN_FILL = 1024;
// A fill this low, a line's, is written whatever its width: the library fills a row as fast as Qt.
constexpr int MOST_WRITTEN_ROWS = 4;
// A column this narrow, a thin repaint's, costs Qt a set-up and a call for each row.
constexpr int MOST_WRITTEN_COLUMNS = 8;
// From this width a row is filled by the library.
constexpr int WIDE_ROW = 16;
static_assert(sizeof(wchar_t) == sizeof(QRgb));

} // namespace

QRect DeviceGrid::snap(const QRectF& rect) const {
    const auto edge = [this](double scene) { return _floored(scene * _ratio + 0.5); };
    return {QPoint(edge(rect.left()), edge(rect.top())),
            QPoint(edge(rect.right()) - 1, edge(rect.bottom()) - 1)};
}

DevicePixels::DevicePixels(QPainter& painter)
    : DeviceGrid(painter.deviceTransform().m11()), _painter(painter) {
    const QTransform to_device = painter.deviceTransform();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Either step costs Qt hundreds of instructions, even where it changes nothing.
    if (ratio() != 1.0)
        painter.scale(1.0 / ratio(), 1.0 / ratio());
    // At a fractional ratio the widget itself may start between two device pixels.
    const QPointF origin(to_device.dx(), to_device.dy());
    if (const QPointF shift = origin.toPoint() - origin; !shift.isNull())
        painter.translate(shift);

    const QRegion repainted = painter.paintEngine()->systemClip();
    _exposed = repainted.isEmpty() ? EVERYWHERE : repainted.translated(-origin.toPoint());
    if (painter.hasClipping())
        _exposed &= painter.clipBoundingRect().toRect();
}

void DevicePixels::keep_within(const QRectF& scene_rect) {
    // A pixel more on each side, for an edge that rounds outwards.
    _exposed &= snap(scene_rect).adjusted(-1, -1, 1, 1);
}

void DevicePixels::fill(const QRect& rect, const QColor& color) const {
    // Which road is cheaper depends on the size of each part being repainted, not of the whole:
    // a thin repaint cuts even the background into strips a few pixels across.
    const auto written = [](const QRect& part) {
        return part.width() * part.height() <= MOST_WRITTEN_FILL ||
               part.height() <= MOST_WRITTEN_ROWS || part.width() <= MOST_WRITTEN_COLUMNS;
    };
    std::optional<WindowPixels> window;
    if (color.alpha() == 255)
        window = window_pixels();
    const QRgb pixel = window ? window->filled(color) : 0;
    const QRect bounds = window ? window->bounds() : QRect();
    for (const QRect& exposed : _exposed) {
        const QRect part = exposed & rect;
        if (part.isEmpty())
            continue;
        if (window && written(part)) {
            if (const QRect inside = part & bounds; !inside.isEmpty())
                window->fill(inside, pixel);
            continue;
        }
        _painter.setClipRect(part);
        const int rows = color.alpha() == 255 ? part.height() : TALLEST_BLEND;
        for (int top = part.top(); top <= part.bottom(); top += rows)
            _painter.fillRect(part.left(), top, part.width(), rows, color);
    }
}

void WindowPixels::fill(const QRect& rect, QRgb value) const {
    QRgb* row = pixel(rect.topLeft());
    const qsizetype step = row_step();
    const int width = rect.width();
    if (width == 1) {
        for (int y = 0; y < rect.height(); ++y, row += step)
            *row = value;
        return;
    }
    if (width >= WIDE_ROW) {
        const auto pattern = std::bit_cast<wchar_t>(value);
        for (int y = 0; y < rect.height(); ++y, row += step)
            std::wmemset(reinterpret_cast<wchar_t*>(row), pattern, static_cast<std::size_t>(width));
        return;
    }
    // Two pixels a store: a candle's body is a few pixels wide and many rows tall.
    const std::uint64_t pair = (std::uint64_t{value} << 32) | value;
    for (int y = 0; y < rect.height(); ++y, row += step) {
        int x = 0;
        for (; x + 2 <= width; x += 2)
            std::memcpy(row + x, &pair, sizeof pair);
        if (x < width)
            row[x] = value;
    }
}

void SourceOverMemo::use(QImage::Format format) {
    if (format == _format)
        return;
    _format = format;
    _slots.fill({});
    _last_top = 0;
    _fills.fill({});
}

QRgb SourceOverMemo::filled(const QColor& color) {
    const QRgba64 key = color.rgba64();
    for (const auto& [known, pixel] : _fills) {
        if (known == key)
            return pixel;
    }
    QImage below(1, 1, _format);
    QPainter(&below).fillRect(0, 0, 1, 1, color);
    const QRgb pixel = *reinterpret_cast<const QRgb*>(below.constBits());
    _fills[_next_fill++ % _fills.size()] = {key, pixel};
    return pixel;
}

QRgb SourceOverMemo::_learn(QRgb top, QRgb under) {
    ++_learnt;
    QImage below(1, 1, _format);
    *reinterpret_cast<QRgb*>(below.bits()) = under;
    QImage above(1, 1, QImage::Format_ARGB32_Premultiplied);
    *reinterpret_cast<QRgb*>(above.bits()) = top;
    QPainter(&below).drawImage(0, 0, above);
    return *reinterpret_cast<const QRgb*>(below.constBits());
}

std::optional<WindowPixels> DevicePixels::window_pixels() const {
    if (_painter.opacity() != 1.0 ||
        _painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    if (!_window_known) {
        _window = _find_window();
        _window_known = true;
    }
    return _window;
}

std::optional<WindowPixels> DevicePixels::_find_window() const {
    const QTransform to_device = _painter.deviceTransform();
    if (to_device.type() > QTransform::TxTranslate ||
        to_device.dx() != std::round(to_device.dx()) ||
        to_device.dy() != std::round(to_device.dy()))
        return std::nullopt;
    QPaintDevice* device = _painter.paintEngine()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    const auto* image = static_cast<const QImage*>(device);
    const bool opaque = image->format() == QImage::Format_RGB32;
    if ((!opaque && image->format() != QImage::Format_ARGB32_Premultiplied) || !image->isDetached())
        return std::nullopt;

    // One for each format, so that painting on an image of the other within a scope keeps both.
    thread_local std::array<SourceOverMemo, 2> memos;
    SourceOverMemo& memo = memos[opaque ? 0 : 1];
    memo.use(image->format());
    const QPoint offset(static_cast<int>(to_device.dx()), static_cast<int>(to_device.dy()));
    // The painter's own memory, written in place: asking for it writable could copy it.
    return WindowPixels(const_cast<uchar*>(image->constBits()), image->bytesPerLine(), offset,
                        image->rect().translated(-offset), image->format(), memo);
}

DevicePixels::~DevicePixels() {
    _painter.restore();
}

} // namespace morvane::plot
