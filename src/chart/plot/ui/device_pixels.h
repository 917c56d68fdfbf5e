// Switches a painter to whole device pixels for a scope, so that edges are sharp on any screen.
#pragma once

#include <QPainter>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace morvane::plot {

// Maps scene pixels to device pixels.
class DeviceGrid {
public:
    explicit DeviceGrid(double ratio) : _ratio(ratio) {}

    double ratio() const { return _ratio; }

    // The device pixel that holds a scene coordinate. Far values are pulled in to fit an int.
    int pixel(double scene) const { return _floored(scene * _ratio); }
    // The device pixels a line of this width takes; at least one.
    int thickness(double width) const { return std::max(1, _floored(width * _ratio + 0.5)); }
    // The first pixel of a band that is centred on a scene coordinate.
    int band_start(double scene, int thickness) const {
        return _floored(scene * _ratio - (thickness - 1) / 2.0);
    }
    // Each edge moves to the nearest pixel boundary.
    QRect snap(const QRectF& rect) const;

private:
    static int _floored(double value) {
        constexpr double FARTHEST = 1 << 20;
        return static_cast<int>(
            std::floor(value > -FARTHEST ? std::min(value, FARTHEST) : -FARTHEST));
    }

    double _ratio;
};

// What the painter's source-over makes of one premultiplied pixel over another, learnt from Qt
// itself once for each pair. A thin line lies over few colours.
class SourceOverMemo {
public:
    QRgb over(QRgb top, QRgb under) {
        if (top == _last_top && under == _last_under)
            return _last_blended;
        const QRgb mixed = (top * 0x9E3779B1U) ^ (under * 0x85EBCA77U);
        Slot& slot = _slots[mixed >> (32 - SLOT_BITS)];
        if (!slot.known || slot.top != top || slot.under != under)
            slot = {true, top, under, _learn(top, under)};
        _last_top = top;
        _last_under = under;
        _last_blended = slot.blended;
        return slot.blended;
    }
    // The pixel that filling with an opaque colour leaves.
    QRgb filled(const QColor& color);
    // Starts again for a window of another format.
    void use(QImage::Format format);
    int learnt() const { return _learnt; }

private:
    static constexpr int SLOT_BITS = 6;
    struct Slot {
        bool known = false;
        QRgb top = 0;
        QRgb under = 0;
        QRgb blended = 0;
    };

    QRgb _learn(QRgb top, QRgb under);

    QImage::Format _format = QImage::Format_Invalid;
    int _learnt = 0;
    std::array<Slot, std::size_t{1} << SLOT_BITS> _slots{};
    // The pair before, which the next pixel of a line most often repeats. A blank pixel is never
    // laid, so that the first pair cannot match it.
    QRgb _last_top = 0;
    QRgb _last_under = 0;
    QRgb _last_blended = 0;
    std::array<std::pair<QRgba64, QRgb>, 8> _fills{};
    std::size_t _next_fill = 0;
};

// The pixels of a window's image under a painter that paints them one for one. Qt sets up each row
// of a narrow image anew, at a cost of dozens of instructions; writing the pixels costs a few.
class WindowPixels {
public:
    WindowPixels(uchar* bits, qsizetype stride, QPoint offset, const QRect& bounds,
                 QImage::Format format, SourceOverMemo& memo)
        : _bits(bits),
          _stride(stride),
          _offset(offset),
          _bounds(bounds),
          _format(format),
          _memo(&memo) {}

    // Where the pixels lie, in the painter's device pixels.
    const QRect& bounds() const { return _bounds; }
    QImage::Format format() const { return _format; }
    QRgb* pixel(QPoint at) const {
        return reinterpret_cast<QRgb*>(_bits + (at.y() + _offset.y()) * _stride) + at.x() +
               _offset.x();
    }
    // From a pixel to the one below it.
    qsizetype row_step() const { return _stride / qsizetype{sizeof(QRgb)}; }
    // Writes one pixel over a rectangle that lies within the bounds.
    void fill(const QRect& rect, QRgb value) const;
    // A premultiplied pixel laid over another, as the painter would lay it.
    QRgb over(QRgb top, QRgb under) const { return _memo->over(top, under); }
    QRgb filled(const QColor& opaque) const { return _memo->filled(opaque); }
    // Pairs of colours learnt so far: what lies over too many is left to Qt.
    int learnt() const { return _memo->learnt(); }

private:
    uchar* _bits;
    qsizetype _stride;
    QPoint _offset;
    QRect _bounds;
    QImage::Format _format;
    SourceOverMemo* _memo;
};

class DevicePixels : public DeviceGrid {
public:
    explicit DevicePixels(QPainter& painter);
    ~DevicePixels();
    DevicePixels(const DevicePixels&) = delete;
    DevicePixels& operator=(const DevicePixels&) = delete;

    // Calls `paint` for each rectangle of `rect` that is being repainted, with the painter clipped
    // to it. Under the ragged clip of a thin repaint, Qt would take many times longer for each
    // call. The last clip stays until the end of the scope.
    template <class Paint>
    void for_each_exposed(const QRect& rect, Paint paint) const {
        for (const QRect& exposed : _exposed) {
            if (const QRect part = exposed & rect; !part.isEmpty()) {
                _painter.setClipRect(part);
                paint(part);
            }
        }
    }

    void fill(const QRect& rect, const QColor& color) const;

    // For a scope that paints only within this scene rectangle: the exposed rects are cut to it,
    // and each fill looks at fewer of them. A thin repaint across the plot has many.
    void keep_within(const QRectF& scene_rect);
    const QRegion& exposed() const { return _exposed; }
    // The window's image, where the painter paints on one that nothing else shares, pixel for
    // pixel and opaquely, with source-over. Each of its pixels that lies in an exposed rect is
    // written as the painter would write it. The painter keeps its transform and device for the
    // scope.
    std::optional<WindowPixels> window_pixels() const;

private:
    std::optional<WindowPixels> _find_window() const;

    QPainter& _painter;
    QRegion _exposed;
    mutable std::optional<WindowPixels> _window;
    mutable bool _window_known = false;
};

} // namespace morvane::plot
