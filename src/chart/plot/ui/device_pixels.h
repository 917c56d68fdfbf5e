// Switches a painter to whole device pixels for a scope, so that edges are sharp on any screen.
#pragma once

#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cmath>

class QPainter;

namespace morvane::plot {

// Maps scene pixels to device pixels.
class DeviceGrid {
public:
    explicit DeviceGrid(double ratio) : _ratio(ratio) {}

    double ratio() const { return _ratio; }

    // The device pixel that holds a scene coordinate. Far values are pulled in to fit an int.
    int pixel(double scene) const { return floored(scene * _ratio); }
    // The device pixels a line of this width takes; at least one.
    int thickness(double width) const { return std::max(1, floored(width * _ratio + 0.5)); }
    // The first pixel of a band that is centred on a scene coordinate.
    int band_start(double scene, int thickness) const {
        return floored(scene * _ratio - (thickness - 1) / 2.0);
    }
    // Each edge moves to the nearest pixel boundary.
    QRect snap(const QRectF& rect) const;

private:
    static int floored(double value) {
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

private:
    QPainter& _painter;
};

} // namespace morvane::plot
