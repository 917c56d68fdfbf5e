#include "chart/drawings/ui/items/annotation_label_item.h"

#include "chart/plot/geometry.h"
#include "chart/plot/ui/translucent.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <cmath>

namespace morvane::drawings {
namespace {

constexpr double SIDE_PADDING_PX = 8.0;
constexpr double CORNER_RADIUS_PX = 5.0;

QStringList lines_of(const QString& text) {
    static const QRegularExpression line_break("\\R");
    QStringList lines = text.split(line_break);
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Lines are centred by their ink, so that a label lies evenly on the line that it cuts.
void AnnotationLabelItem::set_look(const LabelLook& look) {
    _look = look;
    _lines.clear();

    const QFontMetricsF metrics(look.font);
    const double spacing = std::max(1.0, metrics.lineSpacing());
    double width = 0.0;
    double height = 0.0;
    for (const QString& line : lines_of(look.text)) {
        const QRectF ink = metrics.tightBoundingRect(line);
        const QPointF baseline = QPointF(0.0, height + spacing / 2.0) - ink.center();
        QStaticText text(line);
        text.setTextFormat(Qt::PlainText);
        _lines.push_back({text, baseline - QPointF(0.0, metrics.ascent())});
        width = std::max(width, ink.width());
        height += spacing;
    }
    _box = {0.0, 0.0, std::ceil(width + 2.0 * SIDE_PADDING_PX), std::ceil(height)};
    sync_geometry();
}

void AnnotationLabelItem::set_place(const LabelPlace& place) {
    _place = place;
    sync_geometry();
}

QRectF AnnotationLabelItem::scene_box() const {
    return _lines.empty() ? QRectF() : _box_to_scene().mapRect(_box);
}

void AnnotationLabelItem::sync_geometry() {
    set_bounds_within_area(_lines.empty() ? QRectF()
                                          : plot::grown(_box_to_scene().mapRect(_box), 1.0));
}

QPainterPath AnnotationLabelItem::shape() const {
    QPainterPath path;
    path.addRect(_box);
    return _box_to_scene().map(path);
}

void AnnotationLabelItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    clip_to_area(*painter);
    if (_place.cuts_line) {
        QPainterPath patch;
        patch.addRoundedRect(_box, CORNER_RADIUS_PX, CORNER_RADIUS_PX);
        plot::paint_translucent(*painter, boundingRect(), _look.fill_color,
                                [&](QPainter& layer, const QColor& color) {
                                    layer.fillPath(_box_to_scene().map(patch), color);
                                });
    }
    painter->setTransform(_box_to_scene(), true);
    painter->setFont(_look.font);
    painter->setPen(_look.text_color);
    const QPointF top_middle(_box.center().x(), 0.0);
    for (const Line& line : _lines)
        painter->drawStaticText((top_middle + line.top_left).toPoint(), line.text);
}

// Whole pixels keep upright text sharp.
QTransform AnnotationLabelItem::_box_to_scene() const {
    const QPointF at = mapping().to_scene(_place.position);
    if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
        return QTransform::fromScale(0.0, 0.0);
    return QTransform::fromTranslate(std::round(at.x() + _place.shift_px), std::round(at.y()))
        .rotate(_place.angle)
        .translate(-std::round(_box.width() * _place.anchor.x()),
                   -std::round(_box.height() * _place.anchor.y()));
}

} // namespace morvane::drawings
