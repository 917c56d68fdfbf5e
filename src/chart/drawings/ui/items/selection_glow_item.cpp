#include "chart/drawings/ui/items/selection_glow_item.h"

#include "chart/plot/geometry.h"

#include <QPainter>
#include <array>

namespace morvane::drawings {
namespace {

struct Ring {
    double reach_px;
    int alpha;
};

// Widest first. They add up towards the line.
constexpr std::array RINGS{Ring{7.0, 10}, Ring{4.5, 16}, Ring{2.0, 24}};

} // namespace

void SelectionGlowItem::set_look(const QColor& color, double line_width) {
    _color = color;
    _line_width = line_width;
    sync_geometry();
}

void SelectionGlowItem::set_outline(const QPainterPath& outline) {
    _outline = outline;
    sync_geometry();
}

void SelectionGlowItem::sync_geometry() {
    const double reach = _line_width / 2.0 + RINGS.front().reach_px + 1.0;
    set_bounds_within_area(_outline.isEmpty() ? QRectF()
                                              : plot::grown(_outline.controlPointRect(), reach));
}

void SelectionGlowItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    clip_to_area(*painter);
    painter->setRenderHint(QPainter::Antialiasing);
    for (const Ring& ring : RINGS) {
        QColor color = _color;
        color.setAlpha(ring.alpha);
        painter->strokePath(_outline, QPen(color, _line_width + 2.0 * ring.reach_px, Qt::SolidLine,
                                           Qt::RoundCap, Qt::RoundJoin));
    }
}

} // namespace morvane::drawings
