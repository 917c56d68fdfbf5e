/*
 * Derives new tunings from a current one: each method copies it, replaces the values that were
 * given and forces them into their limits, leaving the original untouched.
 */
#include "chart/canvas/render_tuning.h"

#include "base/core/text.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

constexpr int SLOWEST_POINTER_RATE = 5;
constexpr int FASTEST_POINTER_RATE = 120;
constexpr double SLOWEST_PAN = 0.1;
constexpr double SLOWEST_ZOOM = 0.2;
constexpr double FASTEST_ZOOM = 4.0;
constexpr double SHORTEST_MAGNET_PX = 2.0;

// NaN and infinity count as not given. Clamping would not remove a NaN, as every comparison with
// it is false.
double given_or(std::optional<double> value, double current) {
    return value && std::isfinite(*value) ? *value : current;
}

} // namespace

RenderTuning RenderTuning::with_crosshair_sync_rate(int per_second) const {
    RenderTuning tuned = *this;
    tuned.pointer_rate = std::clamp(per_second, SLOWEST_POINTER_RATE, FASTEST_POINTER_RATE);
    return tuned;
}

RenderTuning RenderTuning::with(const PerfConfig& config) const {
    RenderTuning tuned = *this;
    tuned.pan_speed_x = std::max(SLOWEST_PAN, given_or(config.pan_speed_x, pan_speed_x));
    tuned.pan_speed_y = std::max(SLOWEST_PAN, given_or(config.pan_speed_y, pan_speed_y));
    tuned.wheel_zoom_speed =
        std::clamp(given_or(config.wheel_zoom_speed, wheel_zoom_speed), SLOWEST_ZOOM, FASTEST_ZOOM);
    tuned.magnet_mode = config.magnet_mode.value_or(magnet_mode);
    tuned.magnet_soft_px =
        std::max(SHORTEST_MAGNET_PX, given_or(config.magnet_soft_px, magnet_soft_px));
    // The floor is the soft distance just computed, so this must come after it. With 30 px current
    // and only a soft distance of 40 given, the hard one becomes 40 too.
    tuned.magnet_hard_px =
        std::max(tuned.magnet_soft_px, given_or(config.magnet_hard_px, magnet_hard_px));
    return tuned;
}

bool opengl_viewport_requested() {
    // Case and surrounding blanks do not matter; an unset variable reads as empty text and gives
    // false.
    return trimmed_lower(qEnvironmentVariable("MORVANE_NATIVE_CHART_VIEWPORT_MODE")) == "opengl";
}

} // namespace morvane
