/*
 * Draws the figure opaque on one layer per exposed part and blends each in with the colour's
 * alpha; clear and opaque colours need no layer.
 */
#include "chart/plot/ui/translucent.h"

#include "chart/plot/ui/device_pixels.h"

#include <QImage>
#include <QPainter>

namespace morvane::plot {

void paint_translucent(QPainter& painter, const QRectF& bounds, const QColor& color,
                       const std::function<void(QPainter&, const QColor& opaque)>& draw) {
    if (color.alpha() == 0)
        return;
    if (color.alpha() == 255) {
        draw(painter, color);
        return;
    }

    const DevicePixels device(painter);
    painter.setOpacity(painter.opacity() * color.alphaF());
    device.for_each_exposed(device.snap(bounds), [&](const QRect& part) {
        QImage layer(part.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter on_layer(&layer);
        on_layer.setRenderHint(QPainter::Antialiasing);
        // Points are scaled first, then moved: at a ratio of 2 and a part starting at 30, x = 20
        // lands on 40 - 30 = 10.
        on_layer.translate(-part.topLeft());
        on_layer.scale(device.ratio(), device.ratio());
        draw(on_layer, QColor(color.rgb()));
        on_layer.end();
        painter.drawImage(part.topLeft(), layer);
    });
}

} // namespace morvane::plot
