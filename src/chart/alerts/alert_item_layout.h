// Where the parts of an alert lie on a chart, in pixels: [edit] [close] (pill) |badge|.
#pragma once

#include <QLineF>
#include <QRectF>
#include <vector>

namespace morvane {

enum class AlertPart { None, Handle, EditButton, CloseButton };

struct AlertItemLayout {
    QLineF line;
    QRectF edit_button;
    QRectF close_button;
    QRectF pill;
    QRectF bell;
    QRectF pill_text;
    QRectF badge; // on the price axis; empty while that is hidden

    // The strip along the line that takes the mouse.
    QRectF line_band() const;
    // The line, the pill and the badge are all the handle by which the alert is dragged.
    AlertPart part_at(QPointF pos) const;
};

// `axis` is empty while the price axis is hidden. The pill, its buttons and the badge are centred
// on `label_y`, the line lies at `y`.
AlertItemLayout alert_item_layout(const QRectF& plot, const QRectF& axis, double y,
                                  double text_width);
AlertItemLayout alert_item_layout(const QRectF& plot, const QRectF& axis, double y, double label_y,
                                  double text_width);

// Where the labels of alerts whose lines lie at `line_ys` go so that no two cover each other: each
// one on its line unless that overlaps a neighbour, and a crowded group of them stacked around the
// middle of its lines, in the lines' order. The result is in the order of `line_ys`.
std::vector<double> spread_alert_labels(const std::vector<double>& line_ys);

} // namespace morvane
