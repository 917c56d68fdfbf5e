/*
 * Draws level lines and their texts in scene pixels, and hands a drag that starts on the body to
 * the guide region or to one of its handles. set_layout() derives the strokes, the bounds and the
 * pressable body together, and paint() and shape() rely on them matching. measure() and paint()
 * share one font and one cache of prepared texts, so labels are drawn at the size last measured.
 */
#include "chart/drawings/ui/items/level_band_overlay_item.h"

#include "chart/drawings/layout/hit_distances.h"
#include "chart/plot/geometry.h"
#include "chart/plot/ui/region_handle.h"
#include "chart/plot/ui/region_item.h"

#include <QPainter>

namespace morvane::drawings {
namespace {

constexpr double HANDLE_MARGIN_PX = 6.0;

} // namespace

LevelBandOverlayItem::LevelBandOverlayItem(plot::PlotWidget& plot, plot::RegionItem& guide)
    : PlotItem(plot), _guide(guide) {}

void LevelBandOverlayItem::set_layout(LevelBandLayout layout, const QRectF& body) {
    _layout = std::move(layout);
    // An empty body stays empty and is not grown, which leaves shape() with no area to press.
    _body = body.isEmpty() ? QRectF() : plot::grown(body, HIT_MARGIN_PX + 1.0);
    // One stroke for each level line, in the same order. The loops here and in paint() step
    // through both without a bounds check, so the two sizes must agree.
    _lines.resize(static_cast<std::size_t>(_layout.lines.size()));

    QRectF bounds = _body;
    auto stroke = _lines.begin();
    for (const LevelBandLine& level : std::as_const(_layout.lines)) {
        QPen pen = _layout.pen;
        pen.setColor(level.color);
        (stroke++)->set_pen(pen);
        // A level line alone gives a rectangle without height. Growing it by the pen's width and a
        // pixel makes room for the stroke: 3 px on each side for a 2 px pen.
        bounds |= plot::grown(QRectF(level.line.p1(), level.line.p2()), pen.widthF() + 1.0);
    }
    for (const LevelBandLabel& label : std::as_const(_layout.labels))
        bounds |= plot::grown(label.box, 1.0);
    set_bounds_within_area(bounds);
}

QSizeF LevelBandOverlayItem::measure(const QString& text, int font_size) {
    // The cache is keyed by the text alone, so a new size has to empty it, or texts prepared at
    // the old size would be returned.
    if (font_size != _font.pointSize()) {
        _font.setPointSize(font_size);
        _texts.clear();
    }
    return _prepared(text).size();
}

bool LevelBandOverlayItem::mouse_drag(const plot::DragEvent& event) {
    // The target is picked at the start and kept for the whole drag, even when the pointer leaves
    // it. Should that item be deleted meanwhile, the QPointer turns null and the drag is declined.
    if (event.phase == plot::DragPhase::Start)
        _dragged = _item_dragged_from(event.press_pos);
    return _dragged && _dragged->mouse_drag(event);
}

QPainterPath LevelBandOverlayItem::shape() const {
    QPainterPath path;
    path.addRect(_body);
    return path;
}

void LevelBandOverlayItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    clip_to_area(*painter);
    auto stroke = _lines.begin();
    for (const LevelBandLine& level : std::as_const(_layout.lines))
        (stroke++)->paint_horizontal(*painter, level.line.y1(), level.line.x1(), level.line.x2());

    painter->setFont(_font);
    for (const LevelBandLabel& label : std::as_const(_layout.labels)) {
        painter->setPen(label.color);
        painter->drawStaticText(label.box.topLeft().toPoint(), _prepared(label.text));
    }
}

// The reference points into the hash, so use it before the next call, which may insert or clear.
const QStaticText& LevelBandOverlayItem::_prepared(const QString& text) {
    auto found = _texts.find(text);
    if (found == _texts.end()) {
        found = _texts.insert(text, QStaticText(text));
        found->setTextFormat(Qt::PlainText);
        found->prepare({}, _font);
    }
    return *found;
}

plot::PlotItem* LevelBandOverlayItem::_item_dragged_from(QPointF press_pos) const {
    for (plot::RegionHandle* handle : _guide.handles()) {
        // The first visible handle within the margin wins: a press 5 px beside one still takes it,
        // while one 7 px away drags the whole guide.
        if (handle->isVisible() &&
            plot::grown(handle->scene_rect(), HANDLE_MARGIN_PX).contains(press_pos))
            return handle;
    }
    return &_guide;
}

} // namespace morvane::drawings
