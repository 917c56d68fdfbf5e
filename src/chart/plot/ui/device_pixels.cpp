#include "chart/plot/ui/device_pixels.h"

#include <QPaintEngine>

namespace morvane::plot {
namespace {

// Qt hands a taller translucent fill to its thread pool, which costs more than the fill itself.
constexpr int TALLEST_BLEND = 64;
constexpr QRect EVERYWHERE(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);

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
    painter.scale(1.0 / ratio(), 1.0 / ratio());
    // At a fractional ratio the widget itself may start between two device pixels.
    const QPointF origin(to_device.dx(), to_device.dy());
    painter.translate(origin.toPoint() - origin);

    const QRegion repainted = painter.paintEngine()->systemClip();
    _exposed = repainted.isEmpty() ? EVERYWHERE : repainted.translated(-origin.toPoint());
    if (painter.hasClipping())
        _exposed &= painter.clipBoundingRect().toRect();
}

void DevicePixels::fill(const QRect& rect, const QColor& color) const {
    for_each_exposed(rect, [&](const QRect& part) {
        const int rows = color.alpha() == 255 ? part.height() : TALLEST_BLEND;
        for (int top = part.top(); top <= part.bottom(); top += rows)
            _painter.fillRect(part.left(), top, part.width(), rows, color);
    });
}

DevicePixels::~DevicePixels() {
    _painter.restore();
}

} // namespace morvane::plot
