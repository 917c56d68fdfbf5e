// Switches a painter to whole device pixels for a scope, so that edges are sharp on any screen.
#pragma once

#include <QPainter>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cmath>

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

private:
    QPainter& _painter;
    QRegion _exposed;
};

} // namespace morvane::plot
