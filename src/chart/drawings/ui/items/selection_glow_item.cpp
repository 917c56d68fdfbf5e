#include "chart/drawings/ui/items/selection_glow_item.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/coverage_fill.h"
#include "chart/plot/ui/cut_stroke.h"
#include "chart/plot/ui/device_pixels.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <utility>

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
// A layer drawn this little off its place differs from one drawn there by rounding alone.
constexpr double SAME_PLACE_PX = 1.0 / 1024.0;
// Enough for a pan to and fro by a few bars.
constexpr std::ptrdiff_t KEPT_LAYERS = 4;
// The most that the kept layers may take together, beyond the one in use, in plots of pixels.
constexpr double LAYER_PIXELS_IN_PLOTS = 4.0;
// How far past each side of the plot a layer reaches, as a share of the plot's size.
constexpr double LAYER_MARGIN = 0.25;
// Where a point's whole pixels fit an int and its fraction is still exact.
constexpr double FARTHEST_MOVED = 1 << 30;
constexpr int FARTHEST_LAYER = 1 << 20;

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
        _rings_kept = false;
        _kept_rings = {};
        _layers.clear();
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

bool SelectionGlowItem::_keep_shape_of(const QPainterPath& moved) {
    if (_kept_width == _line_width && same_shape(moved, _kept_shape))
        return false;
    _kept_shape = moved;
    _kept_width = _line_width;
    _rings_kept = false;
    return true;
}

void SelectionGlowItem::_keep_rings() {
    if (std::exchange(_rings_kept, true))
        return;
    for (std::size_t ring = 0; ring < RINGS.size(); ++ring)
        _kept_rings[ring] = as_qt_flattens(
            QPainterPathStroker(_ring_pen(ring, Qt::black)).createStroke(_kept_shape));
}

// An outline within a plot's size of the plot has each ring filled once, however it crosses
// itself: Qt's stroke of a hand-drawn line walks all of it again for each few rows, at sixty
// times the cost of the line. One beyond is cut to the layer first.
void SelectionGlowItem::_draw_layer(Layer& layer, QPoint whole) {
    ++_times_drawn;
    layer.image = QImage(layer.rect.size(), QImage::Format_ARGB32_Premultiplied);
    layer.image.fill(Qt::transparent);
    QPainter on_layer(&layer.image);
    on_layer.setRenderHint(QPainter::Antialiasing);
    const QPoint corner = layer.rect.topLeft() + whole;
    on_layer.translate(-corner);
    on_layer.scale(layer.ratio, layer.ratio);
    QColor color = layer.color;
    if (layer.from_rings) {
        _keep_rings();
        on_layer.translate(_outline.elementAt(0));
        for (std::size_t ring = 0; ring < RINGS.size(); ++ring) {
            color.setAlphaF(blended_strength(ring));
            plot::fill_covered(on_layer, _kept_rings[ring], color);
        }
        return;
    }
    const QRectF drawn(QPointF(corner) / layer.ratio, QSizeF(layer.rect.size()) / layer.ratio);
    const QPainterPath shown = plot::stroked_within(_outline, plot::grown(drawn, _reach()));
    // The part in sight of a hand-drawn line zoomed far in can still cross the layer hundreds of
    // times: it is outlined and filled in one pass then, anew for each layer, since the cut moves
    // with the line.
    if (plot::can_fill_covered(on_layer) && plot::fills_quicker_than_qt(shown)) {
        for (std::size_t ring = 0; ring < RINGS.size(); ++ring) {
            color.setAlphaF(blended_strength(ring));
            plot::fill_covered(
                on_layer,
                as_qt_flattens(QPainterPathStroker(_ring_pen(ring, Qt::black)).createStroke(shown)),
                color);
        }
        return;
    }
    // Replacing is much quicker than blending.
    on_layer.setCompositionMode(QPainter::CompositionMode_Source);
    for (std::size_t ring = 0; ring < RINGS.size(); ++ring)
        on_layer.strokePath(shown, _ring_pen(ring, color));
}

// The glow is drawn in the opaque colour on a layer that is then blended in as a whole, as
// `paint_translucent` does, but the layer is kept: while the outline only moves, a frame only
// blends it in elsewhere, at the whole pixel nearest to its place. A layer reaches a little past
// the plot, so that a pan brings in glow that it already holds.
void SelectionGlowItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (_outline.isEmpty())
        return;
    clip_to_area(*painter);
    QColor glow = _color;
    glow.setAlpha(GLOW_ALPHA);
    const QRectF& area = mapping().area;
    const QPointF origin = _outline.elementAt(0);

    const plot::DevicePixels device(*painter);
    const QRect shown = device.snap(boundingRect());
    if (shown.isEmpty())
        return;
    Layer wanted;
    const QPointF at = origin * device.ratio();
    // An outline that starts too far off for whole pixels to count it is kept where it is.
    const bool movable = std::abs(at.x()) < FARTHEST_MOVED && std::abs(at.y()) < FARTHEST_MOVED;
    // A change of shape, or of where one that cannot be moved lies, leaves no layer of use.
    if (_keep_shape_of(_outline.translated(-origin)) || !movable)
        _layers.clear();
    const QPoint whole =
        movable ? QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())))
                : QPoint();
    wanted.fraction = at - QPointF(whole);
    wanted.color = QColor(glow.rgb());
    wanted.ratio = device.ratio();
    wanted.from_rings =
        plot::uncut_reach(area, _ring_pen(0, glow)).contains(_outline.controlPointRect());
    // A layer drawn at another place within a pixel is moved to the whole pixel nearest to where
    // it would lie: a pan by the mouse moves the outline by a fraction of a pixel at nearly every
    // frame, and the glow, soft as it is, then lies at most half a pixel off.
    const auto alike = [&wanted](const Layer& layer) {
        return layer.color == wanted.color && layer.ratio == wanted.ratio &&
               layer.from_rings == wanted.from_rings;
    };
    const auto nearest_whole = [&](const Layer& layer) {
        const QPointF from = at - layer.fraction;
        return QPoint(static_cast<int>(std::lround(from.x())),
                      static_cast<int>(std::lround(from.y())));
    };
    const auto off_by = [&](const Layer& layer) {
        const QPointF off = at - layer.fraction - QPointF(nearest_whole(layer));
        return std::max(std::abs(off.x()), std::abs(off.y()));
    };
    auto found = _layers.end();
    for (auto layer = _layers.begin(); layer != _layers.end(); ++layer) {
        if (!alike(*layer) || !movable)
            continue;
        if (!layer->rect.contains(shown.translated(-nearest_whole(*layer))))
            continue;
        if (found == _layers.end() || off_by(*layer) < off_by(*found) - SAME_PLACE_PX)
            found = layer;
    }
    if (found == _layers.end()) {
        // A pixel more on each side, for the rounding of a layer moved by a fraction of one.
        const QRect rings =
            device.snap(plot::grown(_outline.controlPointRect(), _reach())).adjusted(-1, -1, 1, 1);
        const QRect near_plot =
            device.snap(area.adjusted(-area.width() * LAYER_MARGIN, -area.height() * LAYER_MARGIN,
                                      area.width() * LAYER_MARGIN, area.height() * LAYER_MARGIN));
        wanted.rect =
            (rings & near_plot &
             QRect(-FARTHEST_LAYER, -FARTHEST_LAYER, 2 * FARTHEST_LAYER, 2 * FARTHEST_LAYER))
                .translated(-whole);
        _draw_layer(wanted, whole);
        _layers.insert(_layers.begin(), std::move(wanted));
        _forget_layers_beyond(device.snap(area).size());
    } else if (found != _layers.begin()) {
        std::rotate(_layers.begin(), found, found + 1);
    }
    const Layer& layer = _layers.front();
    painter->setOpacity(painter->opacity() * glow.alphaF());
    const QPoint corner = layer.rect.topLeft() + (movable ? nearest_whole(layer) : whole);
    device.for_each_exposed(shown, [&](const QRect& part) {
        painter->drawImage(part.topLeft(), layer.image, part.translated(-corner));
    });
}

void SelectionGlowItem::_forget_layers_beyond(QSize plot) {
    const double most_pixels = LAYER_PIXELS_IN_PLOTS * plot.width() * plot.height();
    double pixels = 0.0;
    for (auto layer = _layers.begin(); layer != _layers.end(); ++layer) {
        pixels += static_cast<double>(layer->rect.width()) * layer->rect.height();
        if (layer != _layers.begin() &&
            (layer - _layers.begin() >= KEPT_LAYERS || pixels > most_pixels)) {
            _layers.erase(layer, _layers.end());
            return;
        }
    }
}

} // namespace morvane::drawings
