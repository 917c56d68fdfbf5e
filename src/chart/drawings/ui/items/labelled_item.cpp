/*
 * Keeps the optional text of a drawing in step with its style. restyle() makes the label part once
 * there is a text and gives it its look; place_in_view() then positions it and moves it off the
 * canvas controls. Placing goes by the text that restyle() last set, so a changed text needs a
 * restyle first.
 */
#include "chart/drawings/ui/items/labelled_item.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/annotation_text.h"
#include "chart/drawings/style/drawing_colors.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/drawings/ui/items/annotation_label_item.h"

namespace morvane::drawings {
namespace {

constexpr int LABEL_FONT_SIZE = 10;
constexpr int SELECTED_LABEL_FONT_SIZE = 11;
constexpr int CUT_LINE_ALPHA = 230;

} // namespace

QString LabelledItem::label_text() const {
    return shape().style.get(keys::TEXT).trimmed();
}

void LabelledItem::restyle() {
    const QString text = display_text_for_render(label_text());
    // Once made, the label stays: a text that becomes empty still reaches set_look(), which takes
    // the old text away.
    if (!_label && text.isEmpty())
        return;
    if (!_label)
        _label = add_part(new AnnotationLabelItem(canvas().plot()), Level::Over);

    const ShapeStyle& style = shape().style;
    const int size = state().pen_selected ? SELECTED_LABEL_FONT_SIZE : LABEL_FONT_SIZE;
    QColor fill = canvas().appearance().background_color();
    fill.setAlpha(CUT_LINE_ALPHA);
    _label->set_look({.text = text,
                      .font = annotation_font(style, text, size),
                      .text_color = style_color(style, {keys::TEXT_COLOR},
                                                drawing_colors(canvas().theme()).text),
                      .fill_color = fill});
}

void LabelledItem::place_in_view() {
    if (!_label || _label->text().isEmpty())
        return;
    LabelPlace place = label_place();
    _label->set_place(place);
    const std::optional<QRectF> controls = canvas().controls_area();
    if (!place.clears_controls || !controls)
        return;
    // The shift is worked out from the label's box in the scene, so the label has to be placed
    // once before it can be measured.
    place.shift_px = shift_clear_of_controls(_label->scene_box(), *controls);
    if (place.shift_px != 0.0)
        _label->set_place(place);
}

} // namespace morvane::drawings
