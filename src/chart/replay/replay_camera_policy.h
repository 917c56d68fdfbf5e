// Keeps the cursor bar of a replay in view: it scrolls only when the cursor comes close to an edge,
// widens the prices only near the top or bottom, and never zooms in.
#pragma once

#include "chart/series/candle.h"
#include "chart/series/view_range.h"

#include <QString>
#include <optional>

namespace morvane {

struct ReplayCameraInput {
    bool replay_active = false;
    bool follow_enabled = true;
    bool follow_suppressed = false;
    ViewRange view_range;
    double cursor_x = 0.0;
    double current_low = 0.0;
    double current_high = 0.0;
    CandleSpan visible_candles;
    double plot_bar_step = 1.0;
    double right_margin_bars = 20.0;
    double left_margin_bars = 8.0;
    double price_min_move = 0.01;
    double right_gap_ratio = 0.12;
    double max_right_gap_bars = 60.0;
    double left_gap_ratio = 0.06;
    double max_left_gap_bars = 30.0;
    double vertical_safe_ratio = 0.12;
    double vertical_padding_ratio = 0.14;
};

struct ReplayCameraPlan {
    enum class Action { Skip, SetRange };
    Action action = Action::Skip;
    QString reason; // why it skips: "inactive", "disabled", "suppressed", "bad_view",
                    // "bad_cursor" or "inside_safe_zone"
    std::optional<Range> x_range;
    std::optional<Range> y_range;
};

ReplayCameraPlan replay_follow_camera_plan(const ReplayCameraInput& in);

} // namespace morvane
