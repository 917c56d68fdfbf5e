#include "base/theming/popup_policy.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr int ENOUGH_ROOM_PX = 220;

} // namespace

std::optional<QPoint> popup_position_below(const QRect& box, const QSize& popup,
                                           const QRect& available) {
    const QPoint anchor = box.bottomLeft();
    const int room_below = available.bottom() - anchor.y();
    const int room_above = box.top() - available.top();
    if (room_below < std::min(popup.height(), ENOUGH_ROOM_PX) && room_below < room_above)
        return std::nullopt;

    // Not a clamp: for a list larger than the screen the bounds cross, and the top-left one wins.
    const int x =
        std::max(available.left(), std::min(anchor.x(), available.right() - popup.width()));
    const int y =
        std::max(available.top(), std::min(anchor.y(), available.bottom() - popup.height()));
    return QPoint(x, y);
}

} // namespace morvane
