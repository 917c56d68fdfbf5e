#include "data/settings/general_settings.h"

#include "base/core/numbers.h"

#include <algorithm>
#include <utility>

namespace morvane {

GeneralSettings load_general_settings(const Settings& settings) {
    return {.time_zone = settings.get_time_zone(),
            .alert_sound_id = settings.get(setting::ALERT_SOUND_ID),
            .chart_load_candles = settings.get_chart_load_candles(),
            .chart_default_zoom = settings.get(setting::CHART_DEFAULT_ZOOM),
            .chart_right_margin_bars = settings.get(setting::CHART_RIGHT_MARGIN_BARS),
            .pan_speed_x = settings.get(setting::PAN_SPEED_X),
            .pan_speed_y = settings.get(setting::PAN_SPEED_Y),
            .wheel_zoom_speed = settings.get(setting::WHEEL_ZOOM_SPEED),
            .update_flush_ms = settings.get(setting::UPDATE_FLUSH_MS),
            .crosshair_sync_fps = settings.get(setting::CROSSHAIR_SYNC_FPS),
            .viewstate_save_interval_s = settings.get(setting::VIEWSTATE_SAVE_INTERVAL_S),
            .magnet_mode = settings.get_magnet_mode(),
            .magnet_soft_px = settings.get(setting::MAGNET_SOFT_PX),
            .magnet_hard_px = settings.get(setting::MAGNET_HARD_PX)};
}

PerfTuning current_perf_tuning(const Settings& settings) {
    const RuntimeProfile& profile = settings.profile();
    PerfTuning tuning = load_general_settings(settings);
    tuning.update_flush_ms = std::max(tuning.update_flush_ms, profile.update_flush_ms);
    tuning.crosshair_sync_fps = std::min(tuning.crosshair_sync_fps, profile.crosshair_sync_fps);
    tuning.viewstate_save_interval_s =
        std::max(tuning.viewstate_save_interval_s, profile.viewstate_save_interval_s);
    return tuning;
}

Millis view_state_save_delay(const PerfTuning& tuning) {
    constexpr double SHORTEST_S = 0.2;
    constexpr double LONGEST_S = 120.0;
    return Millis(
        round_to_int(std::clamp(tuning.viewstate_save_interval_s, SHORTEST_S, LONGEST_S) * 1000));
}

void save_general_settings(Settings& settings, const GeneralSettings& values,
                           CandleCount candle_count, std::function<void(const Result<>&)> saved) {
    Settings::Changes changes;
    if (candle_count == CandleCount::Write)
        changes.set(setting::CHART_LOAD_CANDLES, values.chart_load_candles);
    changes.set(setting::CHART_DEFAULT_ZOOM, values.chart_default_zoom);
    changes.set(setting::CHART_RIGHT_MARGIN_BARS, values.chart_right_margin_bars);
    changes.set(setting::PAN_SPEED_X, values.pan_speed_x);
    changes.set(setting::PAN_SPEED_Y, values.pan_speed_y);
    changes.set(setting::WHEEL_ZOOM_SPEED, values.wheel_zoom_speed);
    changes.set(setting::UPDATE_FLUSH_MS, values.update_flush_ms);
    changes.set(setting::CROSSHAIR_SYNC_FPS, values.crosshair_sync_fps);
    changes.set(setting::VIEWSTATE_SAVE_INTERVAL_S, values.viewstate_save_interval_s);
    changes.set_time_zone(values.time_zone);
    changes.set(setting::ALERT_SOUND_ID, values.alert_sound_id);
    changes.set_magnet_mode(values.magnet_mode);
    changes.set(setting::MAGNET_SOFT_PX, values.magnet_soft_px);
    changes.set(setting::MAGNET_HARD_PX, values.magnet_hard_px);
    settings.queue(changes, std::move(saved));
}

} // namespace morvane
