// Decides where the list of a drop-down goes so that it hangs below its box and stays on screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace morvane {

// The list's top-left corner, or nothing when there is so much more room above the box that Qt's
// own placement should stand. All in screen coordinates.
std::optional<QPoint> popup_position_below(const QRect& box, const QSize& popup,
                                           const QRect& available);

} // namespace morvane
