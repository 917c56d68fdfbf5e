/*
 * Works out the boxes of one alert from the right edge inwards: the pill comes first, then each
 * button is set off the box to its right, so the close button has to be placed before the edit
 * button, and the line's end after both. Painting, the mouse shape and part_at() all read the same
 * layout, so they agree on where a part lies. The boxes follow the label's height and the line
 * keeps its own, so a label can move aside while its line stays at the price.
 */
#include "chart/alerts/alert_item_layout.h"

#include "chart/plot/geometry.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr double PILL_HEIGHT = 24;
constexpr double PILL_PADDING = 10;
constexpr double PILL_TO_RIGHT_EDGE = 10;
constexpr double PILL_TO_LEFT_EDGE = 16;
constexpr double BELL_SIZE = 12;
constexpr double BELL_INSET = 7;
constexpr double BELL_TO_TEXT = 6;
constexpr double TEXT_INSET = 24;
constexpr double MIN_TEXT_WIDTH = 34;
constexpr double BUTTON_SIZE = 18;
constexpr double BUTTON_GAP = 5;
constexpr double LINE_TO_LEFT_EDGE = 4;
constexpr double LINE_TO_BUTTONS = 6;
constexpr double MIN_LINE_LENGTH = 8;
constexpr double LINE_BAND_HEIGHT = 10;
// Counted to each side of the line, while the band's height is the whole of it.
constexpr double LINE_REACH = 6;

QRectF centred_on(double y, double left, double width, double height) {
    return {left, y - height / 2, width, height};
}

QRectF button_left_of(const QRectF& neighbour) {
    return centred_on(neighbour.center().y(), neighbour.left() - BUTTON_GAP - BUTTON_SIZE,
                      BUTTON_SIZE, BUTTON_SIZE);
}

} // namespace

QRectF AlertItemLayout::line_band() const {
    return centred_on(line.y1(), line.x1(), line.dx(), LINE_BAND_HEIGHT);
}

AlertPart AlertItemLayout::part_at(QPointF pos) const {
    // The buttons are asked first: with a price axis the line runs on beneath them, and would
    // otherwise turn a press on a button into a drag.
    if (close_button.contains(pos))
        return AlertPart::CloseButton;
    if (edit_button.contains(pos))
        return AlertPart::EditButton;
    const bool on_line =
        pos.x() >= line.x1() && pos.x() <= line.x2() && std::abs(pos.y() - line.y1()) <= LINE_REACH;
    // While the axis is hidden the badge is a null rectangle, which contains no point.
    if (on_line || badge.contains(pos) || pill.contains(pos))
        return AlertPart::Handle;
    return AlertPart::None;
}

AlertItemLayout alert_item_layout(const QRectF& plot, const QRectF& axis, double y,
                                  double text_width) {
    return alert_item_layout(plot, axis, y, y, text_width);
}

AlertItemLayout alert_item_layout(const QRectF& plot, const QRectF& axis, double y, double label_y,
                                  double text_width) {
    const bool has_axis = axis.isValid();
    // A text 50 wide gives 20 + 12 + 6 + 50 = 88. It starts 24 in, which leaves 14 free on its
    // right. Texts under 34 all get a pill of 72.
    const double pill_width =
        2 * PILL_PADDING + BELL_SIZE + BELL_TO_TEXT + std::max(MIN_TEXT_WIDTH, text_width);
    const double pill_right = (has_axis ? axis.left() : plot.right()) - PILL_TO_RIGHT_EDGE;
    // In a narrow plot the pill stops 16 from the left edge and keeps its width, so it then
    // reaches further right.
    const double pill_left = std::max(plot.left() + PILL_TO_LEFT_EDGE, pill_right - pill_width);

    AlertItemLayout layout;
    layout.pill = centred_on(label_y, pill_left, pill_width, PILL_HEIGHT);
    layout.bell = centred_on(label_y, pill_left + BELL_INSET, BELL_SIZE, BELL_SIZE);
    layout.pill_text = layout.pill.adjusted(TEXT_INSET, 0, 0, 0);
    layout.close_button = button_left_of(layout.pill);
    layout.edit_button = button_left_of(layout.close_button);
    if (has_axis)
        layout.badge = centred_on(label_y, axis.left(), axis.width(), PILL_HEIGHT);

    const double line_left = plot.left() + LINE_TO_LEFT_EDGE;
    // Without an axis the line stops short of the buttons, which can put its end before its start:
    // in a plot from 0 with the pill at 16, the edit button lies at -30 and the end at -36. The
    // minimum then makes it run from 4 to 12.
    const double line_right = has_axis ? axis.left() : layout.edit_button.left() - LINE_TO_BUTTONS;
    layout.line = {line_left, y, std::max(line_right, line_left + MIN_LINE_LENGTH), y};
    return layout;
}

std::vector<double> spread_alert_labels(const std::vector<double>& line_ys) {
    // The pill and the badge are the tallest boxes, so middles this far apart keep the smaller
    // buttons clear too.
    return plot::spread_apart(line_ys, PILL_HEIGHT);
}

} // namespace morvane
