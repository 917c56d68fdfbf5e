// How fast a chart reacts and how far its gestures reach, as the general settings tune it.
#pragma once

#include "chart/plot/pointer_throttle.h"
#include "data/settings/magnet_mode.h"

#include <optional>

namespace morvane {

// A value that is not given leaves the current one.
struct PerfConfig {
    std::optional<double> pan_speed_x;
    std::optional<double> pan_speed_y;
    std::optional<double> wheel_zoom_speed;
    std::optional<MagnetMode> magnet_mode;
    std::optional<double> magnet_soft_px;
    std::optional<double> magnet_hard_px;
};

struct RenderTuning {
    // Pointer moves handled per second.
    int pointer_rate = plot::PointerThrottle::DEFAULT_RATE;
    double pan_speed_x = 1.9;
    double pan_speed_y = 1.35;
    double wheel_zoom_speed = 1.0;
    MagnetMode magnet_mode = MagnetMode::Soft;
    double magnet_soft_px = 14.0;
    double magnet_hard_px = 30.0;

    // Both keep each value within its limits.
    RenderTuning with_crosshair_sync_rate(int per_second) const;
    RenderTuning with(const PerfConfig& config) const;

    bool operator==(const RenderTuning&) const = default;
};

// Whether MORVANE_NATIVE_CHART_VIEWPORT_MODE asks new charts to paint through OpenGL.
bool opengl_viewport_requested();

} // namespace morvane
