// A small rounded label on an axis that tells the crosshair's time or price.
#pragma once

#include "chart/overlays/ui/overlay_item.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <memory>
#include <optional>
#include <utility>

class QTextLayout;

namespace morvane {

// The crosshair places its two badges together, so a badge does not follow the chart by itself.
class CrosshairBadgeItem : public OverlayItem {
    Q_OBJECT

public:
    CrosshairBadgeItem(ChartCanvas& canvas, const QString& object_name);
    ~CrosshairBadgeItem() override;

    const QString& text() const { return _text; }
    // Lays the text out once, for both its size and its paint: it changes at every move, and
    // comes back as the pointer comes back, so the latest texts' layouts are kept.
    void set_text(const QString& text);
    QSizeF natural_size() const;
    const QFont& font() const { return _font; }
    // An empty rectangle shows nothing.
    void place(const QRectF& rect) { set_bounds(rect); }

    void sync_geometry() override {}
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    struct Ground {
        QSizeF size;
        double ratio = 1.0;
        bool light = false;
        bool operator==(const Ground&) const = default;
    };

    QPixmap _ground(double ratio);
    static QPixmap _drawn_ground(const Ground& ground);

    QFont _font;
    int _text_height = 0;
    QString _text;
    // Of `_text`, laid out as the painter lays out a text centred in a rectangle.
    std::shared_ptr<const QTextLayout> _layout;
    QHash<QString, std::shared_ptr<const QTextLayout>> _kept_layouts;
    std::optional<std::pair<Ground, QPixmap>> _last_ground;
};

} // namespace morvane
