// Where the parts of an alert lie on a chart, in pixels: [edit] [close] (pill) |badge|.
#pragma once

#include <QLineF>
#include <QRectF>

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

// `axis` is empty while the price axis is hidden.
AlertItemLayout alert_item_layout(const QRectF& plot, const QRectF& axis, double y,
                                  double text_width);

} // namespace morvane
