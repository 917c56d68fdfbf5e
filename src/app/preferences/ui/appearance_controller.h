// Owns the look of the charts, both the settings of all and the colours of single ones, and keeps
// every open panel in it.
#pragma once

#include "data/settings/chart_panel_overrides.h"
#include "data/settings/chart_panel_settings.h"

#include <QObject>
#include <functional>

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
    // Shows on the GUI thread, once a queued save has failed, that it could not be stored; nothing
    // once this controller has gone.
    std::function<void(const Result<>&)> _told_on_gui_thread();

    StateRepository& _state;
    const OpenPanels& _panels;
    const CurrentTheme& _theme;
    StatusMessages& _status;
    const ChartPanelSettings _defaults;
    ChartPanelSettings _settings;
    ChartPanelOverrides _overrides;
    // Gone with the controller, so that a save told later reports nothing.
    QObject _alive;
};

} // namespace morvane
