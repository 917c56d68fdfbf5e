// A small rounded label on an axis that tells the crosshair's time or price.
#pragma once

#include "chart/overlays/ui/overlay_item.h"

#include <QFont>
#include <QPixmap>

namespace morvane {

// The crosshair places its two badges together, so a badge does not follow the chart by itself.
class CrosshairBadgeItem : public OverlayItem {
    Q_OBJECT

public:
    CrosshairBadgeItem(ChartCanvas& canvas, const QString& object_name);

    const QString& text() const { return _text; }
    void set_text(const QString& text) { _text = text; }
    QSizeF natural_size() const;
    // An empty rectangle shows nothing.
    void place(const QRectF& rect) { set_bounds(rect); }

    void sync_geometry() override {}
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QPixmap _ground(double ratio) const;

    QFont _font;
    QString _text;
};

} // namespace morvane
