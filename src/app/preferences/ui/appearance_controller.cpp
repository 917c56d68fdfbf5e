/*
 * Keeps one set of chart settings for all panels plus colour overrides by slot, and pushes both
 * into the open panels. Edits to the shared settings pass through `_adopt`, which stores them and
 * repaints at once; writing them to the store is a separate step taken after the dialog is
 * accepted.
 */
#include "app/preferences/ui/appearance_controller.h"

#include "app/panel/ui/chart_panel.h"
#include "app/preferences/save_report.h"
#include "app/preferences/ui/settings/chart_panel_settings_dialog.h"
#include "app/preferences/ui/settings/chart_properties_dialog.h"
#include "app/workspace/ui/open_panels.h"
#include "base/theming/current_theme.h"

namespace morvane {

// Members are initialised in the order of their declaration, so `_defaults` must stay declared
// before `_settings`, which is loaded with it.
AppearanceController::AppearanceController(StateRepository& state, const OpenPanels& panels,
                                           const CurrentTheme& theme, StatusMessages& status)
    : _state(state),
      _panels(panels),
      _theme(theme),
      _status(status),
      _defaults(load_defaults()),
      _settings(load_chart_panel_settings(state, _defaults)),
      _overrides(state) {}

void AppearanceController::apply_to_panel(int slot) const {
    ChartPanel* panel = _panels.at(slot);
    if (!panel)
        return;
    panel->set_panel_overrides(_overrides.entry(slot));
    panel->apply_chart_panel_settings(_settings.to_json(), _theme.mode());
}

void AppearanceController::apply_chart_panel_settings_to_all() const {
    for (int slot = 0; slot < _panels.count(); ++slot)
        apply_to_panel(slot);
}

void AppearanceController::open_chart_panel_settings(QWidget& window) {
    // A copy, because each preview overwrites `_settings`.
    const ChartPanelSettings before = _settings;
    ChartPanelSettingsDialog dialog(_theme.mode(), _settings, _defaults, &window);
    QObject::connect(&dialog, &ChartPanelSettingsDialog::preview,
                     [this](const ChartPanelSettings& settings) { _adopt(settings); });
    // Signals sent while the dialog was being constructed had no listener yet, so its starting
    // values are fetched once by hand.
    _adopt(dialog.get_settings());

    if (dialog.exec() != QDialog::Accepted) {
        _adopt(before);
        return;
    }
    _adopt(dialog.get_settings());
    // Queued, so that the window does not wait for another writer of the store. The charts keep
    // what was saved even when it could not be stored, until the settings change again.
    save_chart_panel_settings(_state, _settings, _told_on_gui_thread());
}

void AppearanceController::on_chart_properties(int slot, QWidget& window) {
    if (!_panels.at(slot))
        return;
    // The colours this chart would have without overrides of its own. The dialog gets them beside
    // the effective ones, and `set_panel_colors` gets the same base.
    const PanelColors base = base_panel_colors(_settings, _theme.mode());
    ChartPropertiesDialog dialog(_theme.mode(), _overrides.effective_panel_colors(slot, base), base,
                                 &window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Queued as the settings are; the chart keeps its colours for this run either way.
    _overrides.set_panel_colors(slot, dialog.values(), base, _told_on_gui_thread());
    apply_to_panel(slot);
}

// The callback captures `this`, which is valid only because `_alive` is its context: once the
// controller is destroyed, the queued call finds that pointer null and never runs the lambda.
std::function<void(const Result<>&)> AppearanceController::_told_on_gui_thread() {
    return told_on_gui_thread(
        _alive, [this](const Result<>& saved) { report_settings_save(_status, saved); });
}

void AppearanceController::_adopt(const ChartPanelSettings& settings) {
    _settings = settings;
    apply_chart_panel_settings_to_all();
}

} // namespace morvane
