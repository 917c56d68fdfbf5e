// Lets the user edit the general settings, and tunes the feed and every open chart by them.
#pragma once

#include "data/settings/general_settings.h"

#include <QObject>

class QWidget;

namespace morvane {

class ChartFeed;
class ChartPanel;
class Clock;
class CurrentTheme;
class OpenPanels;
class StatusMessages;

class GeneralSettingsController : public QObject {
    Q_OBJECT

public:
    GeneralSettingsController(Settings& settings, ChartFeed& feed, const OpenPanels& panels,
                              const CurrentTheme& theme, StatusMessages& status,
                              const Clock& clock);

    // A panel without a view takes only its framing: apply again when the view exists.
    void apply_perf_tuning_to_panel(ChartPanel& panel) const;
    void apply_perf_tuning_to_all() const;

    void open_general_settings(QWidget& window);

Q_SIGNALS:
    void sound_test_requested(int sound_id);

private:
    Settings& _settings;
    ChartFeed& _feed;
    const OpenPanels& _panels;
    const CurrentTheme& _theme;
    StatusMessages& _status;
    const Clock& _clock;
};

} // namespace morvane
