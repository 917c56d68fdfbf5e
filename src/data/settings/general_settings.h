// All the general settings as one value, for the dialog that edits them together.
#pragma once

#include "base/core/time_units.h"
#include "data/settings/settings.h"

#include <functional>

namespace morvane {

// A new one holds the defaults.
struct GeneralSettings {
    QString time_zone = setting::TIME_ZONE.default_value;
    int alert_sound_id = setting::ALERT_SOUND_ID.default_value;
    int chart_load_candles = setting::CHART_LOAD_CANDLES.default_value;
    int chart_default_zoom = setting::CHART_DEFAULT_ZOOM.default_value;
    int chart_right_margin_bars = setting::CHART_RIGHT_MARGIN_BARS.default_value;
    double pan_speed_x = setting::PAN_SPEED_X.default_value;
    double pan_speed_y = setting::PAN_SPEED_Y.default_value;
    double wheel_zoom_speed = setting::WHEEL_ZOOM_SPEED.default_value;
    int update_flush_ms = setting::UPDATE_FLUSH_MS.default_value;
    int crosshair_sync_fps = setting::CROSSHAIR_SYNC_FPS.default_value;
    double viewstate_save_interval_s = setting::VIEWSTATE_SAVE_INTERVAL_S.default_value;
    MagnetMode magnet_mode = normalize_magnet_mode(setting::MAGNET_MODE.default_value);
    int magnet_soft_px = setting::MAGNET_SOFT_PX.default_value;
    int magnet_hard_px = setting::MAGNET_HARD_PX.default_value;

    bool operator==(const GeneralSettings&) const = default;
};

// The candle count is the one in force, which the runtime profile may have lowered.
GeneralSettings load_general_settings(const Settings& settings);

// What the charts and the feed run on: the settings, held back to what the profile allows.
using PerfTuning = GeneralSettings;
PerfTuning current_perf_tuning(const Settings& settings);
// How long a chart waits after a zoom or pan before it reports its view for saving.
Millis view_state_save_delay(const PerfTuning& tuning);

// Writing back a lowered count that the user never chose would lose the stored one.
enum class CandleCount { Keep, Write };

// Has every value written as one (`Settings::queue`), and tells `saved` how that went.
void save_general_settings(Settings& settings, const GeneralSettings& values,
                           CandleCount candle_count,
                           std::function<void(const Result<>&)> saved = {});

} // namespace morvane
