#include "chart/drawings/ui/items/selection_glow_item.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/coverage_fill.h"
#include "chart/plot/ui/cut_stroke.h"
#include "chart/plot/ui/translucent.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <cmath>

namespace morvane::drawings {
namespace {

struct Ring {
    double reach_px;
    // How strong the ring is where it alone covers the layer.
    float strength;
};

constexpr int GLOW_ALPHA = 48;
// Widest first.
constexpr std::array<Ring, 3> RINGS{Ring{7.0, 0.2F}, Ring{4.5, 0.55F}, Ring{2.0, 1.0F}};
// Far below the 64th of a pixel that Qt rasterizes to, and far above rounding in the mapping.
constexpr double SAME_SHAPE_PX = 1e-9;

// A ring lies wholly inside the one before it, whose edge is out of its reach, so blending it over
// that one at this strength leaves each pixel as replacing it by the ring's own strength would.
constexpr float blended_strength(std::size_t ring) {
    if (ring == 0)
        return RINGS[0].strength;
    const float below = RINGS[ring - 1].strength;
    return (RINGS[ring].strength - below) / (1.0F - below);
}

// The figures of a stroke's outline, its round ends flattened to a quarter of a pixel as Qt's own
// stroke flattens them: twice as finely as a path's polygons are by default.
QList<QPolygonF> as_qt_flattens(const QPainterPath& outline) {
    constexpr double FINER = 2.0;
    QList<QPolygonF> figures = outline.toSubpathPolygons(QTransform::fromScale(FINER, FINER));
    const QTransform back = QTransform::fromScale(1.0 / FINER, 1.0 / FINER);
    for (QPolygonF& figure : figures)
        figure = back.map(figure);
    return figures;
}

bool same_shape(const QPainterPath& one, const QPainterPath& other) {
    if (one.elementCount() != other.elementCount())
        return false;
    for (int i = 0; i < one.elementCount(); ++i) {
        const QPainterPath::Element a = one.elementAt(i);
        const QPainterPath::Element b = other.elementAt(i);
        if (a.type != b.type || std::abs(a.x - b.x) > SAME_SHAPE_PX ||
            std::abs(a.y - b.y) > SAME_SHAPE_PX)
            return false;
    }
    return true;
}

} // namespace

void SelectionGlowItem::set_look(const QColor& color, double line_width) {
    _color = color;
    _line_width = line_width;
    sync_geometry();
}

void SelectionGlowItem::set_outline(const QPainterPath& outline) {
    _outline = outline;
    // A drawing that is no longer selected keeps no rings.
    if (outline.isEmpty()) {
        _kept_shape = {};
        _kept_rings = {};
    }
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

QPen SelectionGlowItem::_ring_pen(std::size_t ring, QColor color) const {
    color.setAlphaF(RINGS[ring].strength);
    return {color, _line_width + 2.0 * RINGS[ring].reach_px, Qt::SolidLine, Qt::RoundCap,
            Qt::RoundJoin};
}

void SelectionGlowItem::_keep_rings_of(const QPainterPath& moved) {
    if (_kept_width == _line_width && same_shape(moved, _kept_shape))
        return;
    _kept_shape = moved;
    _kept_width = _line_width;
    for (std::size_t ring = 0; ring < RINGS.size(); ++ring)
        _kept_rings[ring] =
            as_qt_flattens(QPainterPathStroker(_ring_pen(ring, Qt::black)).createStroke(moved));
}

// An outline within a plot's size of the plot has each ring filled once, however it crosses
// itself: Qt's stroke of a hand-drawn line walks all of it again for each few rows, at sixty
// times the cost of the line. One beyond is cut to the plot anew at each frame and stroked by Qt,
// which is quicker for the few long lines that are left.
void SelectionGlowItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (_outline.isEmpty())
        return;
    clip_to_area(*painter);
    QColor glow = _color;
    glow.setAlpha(GLOW_ALPHA);
    const QRectF& area = mapping().area;
    if (plot::uncut_reach(area, _ring_pen(0, glow)).contains(_outline.controlPointRect())) {
        const QPointF origin = _outline.elementAt(0);
        _keep_rings_of(_outline.translated(-origin));
        plot::paint_translucent(*painter, boundingRect(), glow, [&](QPainter& layer, QColor color) {
            layer.translate(origin);
            for (std::size_t ring = 0; ring < RINGS.size(); ++ring) {
                color.setAlphaF(blended_strength(ring));
                plot::fill_covered(layer, _kept_rings[ring], color);
            }
        });
        return;
    }
    const QPainterPath shown = plot::stroked_within(_outline, plot::grown(area, _reach()));
    plot::paint_translucent(*painter, boundingRect(), glow, [&](QPainter& layer, QColor color) {
        // Replacing is much quicker than blending.
        layer.setCompositionMode(QPainter::CompositionMode_Source);
        for (std::size_t ring = 0; ring < RINGS.size(); ++ring)
            layer.strokePath(shown, _ring_pen(ring, color));
    });
}

} // namespace morvane::drawings
