// The level lines and labels of a Fibonacci or risk/reward drawing, by whose area it is dragged.
#pragma once

#include "chart/drawings/layout/level_layout.h"
#include "chart/plot/ui/crisp_line.h"
#include "chart/plot/ui/plot_item.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <vector>

namespace morvane::plot {
class RegionItem;
}

namespace morvane::drawings {

class LevelBandOverlayItem : public plot::PlotItem {
    Q_OBJECT

public:
    // A drag of the band becomes one of `guide`, or of a handle of it that the press just missed.
    LevelBandOverlayItem(plot::PlotWidget& plot, plot::RegionItem& guide);

    const LevelBandLayout& layout() const { return _layout; }
    // Both are in pixels, so the owner sets them anew for every window. `body` takes drags.
    void set_layout(LevelBandLayout layout, const QRectF& body);
    QSizeF measure(const QString& text, int font_size);

    void sync_geometry() override {}
    bool mouse_drag(const plot::DragEvent& event) override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    const QStaticText& _prepared(const QString& text);
    plot::PlotItem* _item_dragged_from(QPointF press_pos) const;

    plot::RegionItem& _guide;
    QPointer<plot::PlotItem> _dragged;
    LevelBandLayout _layout;
    QRectF _body;
    std::vector<plot::CrispLine> _lines;
    QFont _font;
    QHash<QString, QStaticText> _texts;
};

} // namespace morvane::drawings
