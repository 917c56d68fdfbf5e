#include "chart/drawings/ui/items/selection_glow_item.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/translucent.h"

#include <QPainter>
#include <array>

namespace morvane::drawings {
namespace {

struct Ring {
    double reach_px;
    float strength;
};

constexpr int GLOW_ALPHA = 48;
// Widest first.
constexpr std::array RINGS{Ring{7.0, 0.2F}, Ring{4.5, 0.55F}, Ring{2.0, 1.0F}};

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

double SelectionGlowItem::_reach() const {
    return _line_width / 2.0 + RINGS.front().reach_px + 1.0;
}

void SelectionGlowItem::sync_geometry() {
    const double reach = _reach();
    set_bounds_within_area(_outline.isEmpty() ? QRectF()
                                              : plot::grown(_outline.controlPointRect(), reach));
}

void SelectionGlowItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    clip_to_area(*painter);
    QColor glow = _color;
    glow.setAlpha(GLOW_ALPHA);
    const QPainterPath shown =
        plot::stroked_within(_outline, plot::grown(mapping().area, _reach()));
    plot::paint_translucent(*painter, boundingRect(), glow, [&](QPainter& layer, QColor color) {
        // Replacing is much quicker than blending.
        layer.setCompositionMode(QPainter::CompositionMode_Source);
        for (const Ring& ring : RINGS) {
            color.setAlphaF(ring.strength);
            layer.strokePath(shown, QPen(color, _line_width + 2.0 * ring.reach_px, Qt::SolidLine,
                                         Qt::RoundCap, Qt::RoundJoin));
        }
    });
}

} // namespace morvane::drawings
