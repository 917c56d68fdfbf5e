#include "app/panel/placement_policy.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr int EDGE = 3;
constexpr int WIDE_EDGE = 8;
constexpr int GAP = 6;
constexpr int TIME_AXIS_CLEARANCE = 40;
constexpr int BOTTOM_BAR_CLEARANCE = 72;
constexpr int TOOLS_WIDTH = 42;

bool is_narrow(const PanelFrame& frame) {
    constexpr int NARROW_BELOW = 400;
    return frame.size.width() < NARROW_BELOW;
}

} // namespace

QRect chart_area(const PanelFrame& frame) {
    return {0, PANEL_HEADER_HEIGHT, frame.size.width(),
            std::max(0, frame.size.height() - PANEL_HEADER_HEIGHT)};
}

PanelRoom panel_room(const PanelFrame& frame) {
    constexpr QSize AMPLE{520, 360};
    if (is_narrow(frame))
        return PanelRoom::Narrow;
    return frame.size.expandedTo(AMPLE) == frame.size ? PanelRoom::Ample : PanelRoom::Cramped;
}

QRect bottom_bar_rect(const PanelFrame& frame, QSize wanted) {
    constexpr int RIGHT_MARGIN = 10;
    const int x = frame.size.width() - wanted.width() - RIGHT_MARGIN - frame.price_scale_width;
    const int y = frame.size.height() - wanted.height() - EDGE - TIME_AXIS_CLEARANCE;
    return {QPoint(std::max(EDGE, x), std::max(EDGE, y)), wanted};
}

QRect trade_panel_rect(const PanelFrame& frame, QSize wanted) {
    const QPoint corner(is_narrow(frame) ? EDGE : EDGE + TOOLS_WIDTH + GAP,
                        PANEL_HEADER_HEIGHT + GAP);
    const QSize room = frame.size - QSize(corner.x() + EDGE, corner.y() + EDGE);
    return {corner, wanted.boundedTo(room).expandedTo({0, 0})};
}

BadgeColumn badge_column(const PanelFrame& frame, const QRect& trade_panel) {
    constexpr int LEFT_MARGIN = 10;
    constexpr int RIGHT_MARGIN = 10;
    constexpr int NO_ROOM = 40;
    constexpr int ROOM_FOR_TWO_PRICES = 190;
    constexpr int ROOM_FOR_A_SHORT_MESSAGE = 100;

    const int right = frame.size.width() - RIGHT_MARGIN - frame.price_scale_width;
    const QPoint beside(trade_panel.right() + LEFT_MARGIN, trade_panel.top());
    const int room = right - beside.x();
    if (is_narrow(frame))
        return {beside, room >= ROOM_FOR_A_SHORT_MESSAGE ? room : 0};
    if (room <= NO_ROOM)
        return {beside, 0};
    if (room >= ROOM_FOR_TWO_PRICES)
        return {beside, room};
    const QPoint below(trade_panel.left(), trade_panel.bottom() + GAP);
    return {below, right - below.x()};
}

QRect gateway_monitor_room(const PanelFrame& frame, const QRect& taken_above) {
    constexpr int LEFT = 56;
    constexpr int RIGHT_MARGIN = 12;
    return {QPoint(LEFT, taken_above.bottom() + EDGE),
            QPoint(frame.size.width() - RIGHT_MARGIN - frame.price_scale_width - 1,
                   frame.size.height() - BOTTOM_BAR_CLEARANCE - 1)};
}

int toast_max_width(const PanelFrame& frame) {
    constexpr int AT_LEAST = 260;
    constexpr int PERCENT = 72;
    const int width = std::max(AT_LEAST, frame.size.width() * PERCENT / 100);
    return std::min(width, frame.size.width() - 2 * WIDE_EDGE);
}

QRect toast_rect(const PanelFrame& frame, QSize wanted) {
    const int x = (frame.size.width() - wanted.width()) / 2;
    const int y = frame.size.height() - wanted.height() - TIME_AXIS_CLEARANCE - GAP;
    return {QPoint(std::max(WIDE_EDGE, x), std::max(WIDE_EDGE, y)), wanted};
}

int loading_message_width(int panel_width, int text_width) {
    constexpr int NARROWEST = 160;
    constexpr int USUAL = 420;
    constexpr int WIDEST = 860;
    constexpr int MARGINS = 48;
    constexpr int PADDING = 72;
    const int most = std::min(std::clamp(panel_width / 2, USUAL, WIDEST),
                              std::max(NARROWEST, panel_width - MARGINS));
    return std::clamp(text_width + PADDING, std::min(USUAL, most), most);
}

QRect loading_label_rect(const PanelFrame& frame, QSize wanted) {
    const QSize rest = frame.size - wanted;
    return {QPoint(std::max(WIDE_EDGE, rest.width() - WIDE_EDGE),
                   std::max(WIDE_EDGE, rest.height() - WIDE_EDGE)),
            wanted};
}

QRect tools_panel_anchor(const PanelFrame& frame, const QRect& trade_panel, QPoint tools_button) {
    constexpr int MIN_HEIGHT = 48;
    if (is_narrow(frame)) {
        // Under the trade panel, which takes the corner.
        const int top = GAP + trade_panel.bottom() - PANEL_HEADER_HEIGHT;
        const int height = chart_area(frame).height() - top - BOTTOM_BAR_CLEARANCE;
        return {EDGE, top, TOOLS_WIDTH, std::max(MIN_HEIGHT, height)};
    }
    // Level with the trade panel, in the gutter left of it.
    constexpr int ABOVE_TRADE_PANEL = 27;
    constexpr int GAP_TO_TRADE_PANEL = 5;
    constexpr double SHARE_OF_GUTTER = 0.9;
    constexpr int BOTTOM_MARGIN = 6;
    const int left = tools_button.x();
    const int top = trade_panel.top() - ABOVE_TRADE_PANEL;
    const int right = std::max(left + TOOLS_WIDTH, trade_panel.left() - GAP_TO_TRADE_PANEL);
    const int width = std::max(TOOLS_WIDTH, static_cast<int>((right - left) * SHARE_OF_GUTTER));
    return {left, top, width, std::max(MIN_HEIGHT, frame.size.height() - top - BOTTOM_MARGIN)};
}

QPoint replay_controls_position(const PanelFrame& frame, const QRect& trade_panel) {
    constexpr int ROWS_BELOW = 10;
    constexpr QSize KEPT_IN_SIGHT{40, 30};
    const QSize last = (frame.size - KEPT_IN_SIGHT).expandedTo({0, 0});
    return {std::min(trade_panel.right() + 1, last.width()),
            std::min(trade_panel.bottom() + ROWS_BELOW, last.height())};
}

} // namespace morvane
