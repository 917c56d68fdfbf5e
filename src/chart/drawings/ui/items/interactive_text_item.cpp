#include "chart/drawings/ui/items/interactive_text_item.h"

#include "base/core/text.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/annotation_text.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/plot/ui/text_item.h"

namespace morvane::drawings {
namespace {

Qt::Alignment alignment_of(const ShapeStyle& style) {
    const QString alignment = style.choice(keys::TEXT_ALIGN);
    if (alignment == "right")
        return Qt::AlignRight;
    return alignment == "center" ? Qt::AlignHCenter : Qt::AlignLeft;
}

Qt::LayoutDirection direction_of(const ShapeStyle& style) {
    const QString direction = style.choice(keys::TEXT_DIRECTION);
    if (direction == "rtl")
        return Qt::RightToLeft;
    return direction == "ltr" ? Qt::LeftToRight : Qt::LayoutDirectionAuto;
}

} // namespace

InteractiveTextItem::InteractiveTextItem(ChartCanvas& canvas)
    : DrawingItem(canvas), _text(add_part(new plot::TextItem(canvas.plot()), Level::Main)) {
    connect(_text, &plot::TextItem::move_started, this, [this] { Q_EMIT edit_started(true); });
    connect(_text, &plot::TextItem::moved, this, &DrawingItem::edit_moved);
    connect(_text, &plot::TextItem::move_finished, this, &DrawingItem::edit_finished);
}

Geometry InteractiveTextItem::live_geometry() const {
    return frame().anchor_at(_text->position());
}

void InteractiveTextItem::shift_drag(double bars) {
    _text->shift_x(bars);
}

void InteractiveTextItem::restyle() {
    const ShapeStyle& style = shape().style;
    const QString text = display_text_for_render(text_or(shape().text, DEFAULT_DRAWING_TEXT));
    _text->set_font(annotation_font(style, text, DEFAULT_FONT_SIZE));
    _text->set_text_layout(alignment_of(style), direction_of(style));
    _text->set_text(text);
    _text->set_color(
        style_color(style, {keys::TEXT_COLOR}, drawing_colors(canvas().theme()).selection));
    _text->set_anchor(text_anchor_for_style(style));
    _text->set_movable(state().can_move);
}

void InteractiveTextItem::place() {
    _text->set_position(frame().plot_point(shape().anchor()));
}

QPainterPath InteractiveTextItem::outline() const {
    return _text->shape();
}

} // namespace morvane::drawings
