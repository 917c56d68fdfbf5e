#include "chart/plot/ui/device_pixels.h"

#include <QPainter>

namespace morvane::plot {

QRect DeviceGrid::snap(const QRectF& rect) const {
    const auto edge = [this](double scene) { return floored(scene * _ratio + 0.5); };
    return {QPoint(edge(rect.left()), edge(rect.top())),
            QPoint(edge(rect.right()) - 1, edge(rect.bottom()) - 1)};
}

DevicePixels::DevicePixels(QPainter& painter)
    : DeviceGrid(painter.deviceTransform().m11()), _painter(painter) {
    const QTransform to_device = painter.deviceTransform();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.scale(1.0 / ratio(), 1.0 / ratio());
    // At a fractional ratio the widget itself may start between two device pixels.
    painter.translate(std::round(to_device.dx()) - to_device.dx(),
                      std::round(to_device.dy()) - to_device.dy());
}

DevicePixels::~DevicePixels() {
    _painter.restore();
}

} // namespace morvane::plot
