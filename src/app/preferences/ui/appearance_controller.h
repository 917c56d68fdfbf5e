// Owns the look of the charts, both the settings of all and the colours of single ones, and keeps
// every open panel in it.
#pragma once

#include "data/settings/chart_panel_overrides.h"
#include "data/settings/chart_panel_settings.h"

class QWidget;

namespace morvane {

class CurrentTheme;
class OpenPanels;
class StatusMessages;

class AppearanceController {
public:
    AppearanceController(StateRepository& state, const OpenPanels& panels,
                         const CurrentTheme& theme, StatusMessages& status);

    void apply_to_panel(int slot) const;
    void apply_chart_panel_settings_to_all() const;

    // The charts preview every edit, and go back unless it is saved.
    void open_chart_panel_settings(QWidget& window);
    void on_chart_properties(int slot, QWidget& window);

private:
    void _adopt(const ChartPanelSettings& settings);

    StateRepository& _state;
    const OpenPanels& _panels;
    const CurrentTheme& _theme;
    StatusMessages& _status;
    const ChartPanelSettings _defaults;
    ChartPanelSettings _settings;
    ChartPanelOverrides _overrides;
};

} // namespace morvane
