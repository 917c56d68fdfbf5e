// Where the controls that float over a chart belong, in the pixels of their panel.
#pragma once

#include <QRect>

namespace morvane {

inline constexpr int PANEL_HEADER_HEIGHT = 28;

struct PanelFrame {
    QSize size;
    int price_scale_width = 0; // 0 while it is hidden
};

// Everything below the header.
QRect chart_area(const PanelFrame& frame);

enum class PanelRoom {
    Ample,
    // The trade panel at its usual size would cover the newest bars.
    Cramped,
    // Side by side, the drawing tools and the trade panel would cover the chart up to its price
    // scale. They stand one above the other, and are put away until the user asks for them.
    Narrow,
};
PanelRoom panel_room(const PanelFrame& frame);

QRect bottom_bar_rect(const PanelFrame& frame, QSize wanted);
// Empty when there is no room at all.
QRect trade_panel_rect(const PanelFrame& frame, QSize wanted);

// The column that holds the live badge and, under it, the countdown.
struct BadgeColumn {
    QPoint top_left;
    int width = 0; // 0 hides them

    bool operator==(const BadgeColumn&) const = default;
};
BadgeColumn badge_column(const PanelFrame& frame, const QRect& trade_panel);

// The gateway monitor stands in the bottom left corner of this room.
QRect gateway_monitor_room(const PanelFrame& frame, const QRect& taken_above);

int toast_max_width(const PanelFrame& frame);
QRect toast_rect(const PanelFrame& frame, QSize wanted);

int loading_message_width(int panel_width, int text_width);
QRect loading_label_rect(const PanelFrame& frame, QSize wanted);

// For the view's own floating controls, which take these as view coordinates. The tools stand
// under the header's button that shows them.
QRect tools_panel_anchor(const PanelFrame& frame, const QRect& trade_panel, QPoint tools_button);
QPoint replay_controls_position(const PanelFrame& frame, const QRect& trade_panel);

} // namespace morvane
