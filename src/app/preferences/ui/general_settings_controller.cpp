/*
 * Carries the stored general settings to the chart feed and the open panels, and runs the dialog
 * in which the user changes them. Both apply methods read the tuning from the settings and end in
 * tune_panel, so a single panel is treated just as it would be in a pass over all of them.
 * Accepted values go into a queued save and the charts are tuned straight after it; a failed save
 * tunes them a second time.
 */
#include "app/preferences/ui/general_settings_controller.h"

#include "app/panel/ui/chart_panel.h"
#include "app/preferences/save_report.h"
#include "app/preferences/ui/settings/general_settings_dialog.h"
#include "app/workspace/ui/open_panels.h"
#include "base/theming/current_theme.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/feeds/chart_feed.h"

namespace morvane {
namespace {

void tune_panel(ChartPanel& panel, const PerfTuning& tuning) {
    panel.set_reset_view_defaults(tuning.chart_default_zoom, tuning.chart_right_margin_bars);
    NativeChartView* view = panel.view();
    if (!view)
        return;
    view->set_perf_tuning(tuning.crosshair_sync_fps);
    view->apply_perf_config({.pan_speed_x = tuning.pan_speed_x,
                             .pan_speed_y = tuning.pan_speed_y,
                             .wheel_zoom_speed = tuning.wheel_zoom_speed,
                             .magnet_mode = tuning.magnet_mode,
                             .magnet_soft_px = tuning.magnet_soft_px,
                             .magnet_hard_px = tuning.magnet_hard_px});
    view->set_time_zone(tuning.time_zone);
    view->set_view_state_persist_ms(view_state_save_delay(tuning));
}

} // namespace

GeneralSettingsController::GeneralSettingsController(Settings& settings, ChartFeed& feed,
                                                     const OpenPanels& panels,
                                                     const CurrentTheme& theme,
                                                     StatusMessages& status, const Clock& clock)
    : _settings(settings),
      _feed(feed),
      _panels(panels),
      _theme(theme),
      _status(status),
      _clock(clock) {}

void GeneralSettingsController::apply_perf_tuning_to_panel(ChartPanel& panel) const {
    tune_panel(panel, current_perf_tuning(_settings));
}

void GeneralSettingsController::apply_perf_tuning_to_all() const {
    // One reading of the settings serves the feed and all the panels, so a pass gives them the
    // same values.
    const PerfTuning tuning = current_perf_tuning(_settings);
    // The feed is shared by the charts, so its interval is set once here and left alone when a
    // single panel is tuned.
    _feed.set_push_coalesce_ms(tuning.update_flush_ms);
    for (ChartPanel* panel : _panels.all())
        tune_panel(*panel, tuning);
}

void GeneralSettingsController::open_general_settings(QWidget& window) {
    GeneralSettingsDialog dialog(_theme.mode(), load_general_settings(_settings), _clock.now(),
                                 &window);
    // Works while exec() is still running, so a sound can be tried before the values are accepted
    // or given up.
    connect(&dialog, &GeneralSettingsDialog::sound_test_requested, this,
            &GeneralSettingsController::sound_test_requested);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Queued, so that the window does not wait for another writer of the store; the charts take
    // the values at once, and go back to what is stored if they cannot be saved.
    save_general_settings(_settings, dialog.values(), dialog.candle_count(),
                          told_on_gui_thread(*this, [this](const Result<>& saved) {
                              // Reports success and failure alike; only a failure touches the
                              // charts again.
                              report_settings_save(_status, saved);
                              if (!saved)
                                  apply_perf_tuning_to_all();
                          }));
    // Has to follow the save call: the tuning is read from _settings and not from the dialog, so
    // before that call it would still give the old values.
    apply_perf_tuning_to_all();
}

} // namespace morvane
