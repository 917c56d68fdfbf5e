// Decides how the window moves to keep the forming bar in sight, and when it stops following.
#pragma once

#include "chart/series/candle.h"
#include "chart/series/view_range.h"

#include <optional>

namespace morvane {

struct LiveCameraInput {
    CandleSpan candles; // not empty
    ViewRange view;
    int right_margin_bars = 20;
    double price_step = 0.01;
    double viewport_width = 0.0; // pixels; 0 when unknown
    std::size_t new_bars = 0;    // how many of the candles the update has just added
};

struct LiveCameraPlan {
    bool attached = true;           // false once the last bar is far outside the window
    std::optional<ViewRange> range; // nothing while the last bar is in the safe zone
};

LiveCameraPlan live_follow_camera_plan(const LiveCameraInput& input);

// Whether a window that the user chose is near enough to the last bar to follow it.
bool is_near_live_tail(Range x, double latest_x, int right_margin_bars);

} // namespace morvane
