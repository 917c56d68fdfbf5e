/*
 * Lays text out in a document and places its box in the scene. Setters that alter the layout end
 * in `_measure`, which sizes the box and then calls `sync_geometry`. Bounds, shape and painting
 * share `_box_to_scene`, so they agree on where the text is. A drag is followed through
 * `_position_at_press`, set at Start and emptied at Finish or Cancel.
 */
#include "chart/plot/ui/text_item.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace morvane::plot {

TextItem::TextItem(PlotWidget& plot) : PlotItem(plot) {
    _document.setUndoRedoEnabled(false);
    set_text_layout(Qt::AlignLeft, Qt::LayoutDirectionAuto);
}

void TextItem::set_text(const QString& text) {
    _document.setPlainText(text);
    _measure();
}

void TextItem::set_font(const QFont& font) {
    _document.setDefaultFont(font);
    _measure();
}

void TextItem::set_color(const QColor& color) {
    _color = color;
    update();
}

void TextItem::set_text_layout(Qt::Alignment alignment, Qt::LayoutDirection direction) {
    // Without the absolute flag, left would mean right in right-to-left text.
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    _document.setDefaultTextOption(option);
    _measure();
}

void TextItem::set_position(QPointF position) {
    _position = position;
    sync_geometry();
}

void TextItem::set_anchor(QPointF anchor) {
    _anchor = anchor;
    sync_geometry();
}

void TextItem::shift_x(double offset) {
    if (_position_at_press)
        _position_at_press->rx() += offset;
    set_position(_position + QPointF(offset, 0.0));
}

void TextItem::sync_geometry() {
    set_bounds_within_area(_box_to_scene().mapRect(_box));
}

bool TextItem::mouse_drag(const DragEvent& event) {
    if (event.phase == DragPhase::Start) {
        if (!_movable || event.button != Qt::LeftButton)
            return false;
        _position_at_press = _position;
        // In pixels, so the hold survives a zoom: pressed at 105 with the position at 100, the
        // grip is 5, and a pointer at 130 puts the position at 125.
        _grip = event.press_pos - mapping().to_scene(_position);
        Q_EMIT move_started();
    }
    if (!_position_at_press)
        return true;

    if (event.phase == DragPhase::Cancel) {
        set_position(*std::exchange(_position_at_press, std::nullopt));
    } else if (event.phase == DragPhase::Finish) {
        _position_at_press.reset();
        Q_EMIT move_finished();
    } else {
        set_position(mapping().to_plot(event.scene_pos - _grip));
        Q_EMIT moved();
    }
    return true;
}

QPainterPath TextItem::shape() const {
    QPainterPath path;
    path.addRect(_box);
    return _box_to_scene().map(path);
}

void TextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    clip_to_area(*painter);
    // Follows the clip, which is set while the painter still works in scene pixels.
    painter->setTransform(_box_to_scene(), true);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, _color);
    _document.documentLayout()->draw(painter, context);
}

// Lines are aligned within the text width, so that has to be the width of the longest.
void TextItem::_measure() {
    _document.setTextWidth(-1.0);
    _document.setTextWidth(std::ceil(_document.idealWidth()));
    // An empty document still has the height of a line, so its box is emptied here.
    _box = _document.isEmpty() ? QRectF() : QRectF(QPointF(), _document.size());
    sync_geometry();
}

// Whole pixels keep the text sharp.
QTransform TextItem::_box_to_scene() const {
    const QPointF at = mapping().to_scene(_position);
    // A position with no finite pixel collapses the box to nothing.
    if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
        return QTransform::fromScale(0.0, 0.0);
    // The anchor's shift applies first, in box pixels: a width of 42 anchored at 0.5 and a
    // position at 100.4 put the left edge at 100 - 21 = 79.
    return QTransform::fromTranslate(std::round(at.x()), std::round(at.y()))
        .translate(-std::round(_box.width() * _anchor.x()),
                   -std::round(_box.height() * _anchor.y()));
}

} // namespace morvane::plot
