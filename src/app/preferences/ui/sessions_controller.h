// Owns the sessions settings: saves each change through the writer, and hands it to every open
// panel together with the calendar of the panel's broker.
#pragma once

#include "data/market/candle_payload.h"
#include "data/settings/sessions_settings.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace morvane {

class CandleRepository;
class ChartPanel;
class CurrentTheme;
class FileWriter;
class OpenPanels;
class SessionsSettingsDialog;
class Settings;
class StatusMessages;
struct SessionTimes;

class SessionsController : public QObject {
public:
    SessionsController(const Settings& settings, CandleRepository& candles,
                       const OpenPanels& panels, const CurrentTheme& theme, StatusMessages& status,
                       FileWriter& writer);

    void apply_to_panel(ChartPanel& panel) const;
    // For whenever the panel's pair has changed.
    void refresh_panel_session_time_context(ChartPanel& panel) const;
    // The store knows the broker's offset only from its candle tables, which stay empty while
    // history is kept in day files. So it is also taken from the bars that a panel is given.
    void adopt_broker_offset(ChartPanel& panel, const Bars& bars);

    // The dialog does not block. There is only one, which is raised when it is open already.
    void open_sessions_settings(QWidget& window);
    void on_panel_session_times_updated(const SessionTimes& times);

private:
    void _on_sessions_settings_changed(const SessionsSettings& settings);
    int _symbol_broker_offset_sec(const QString& symbol, const QString& timeframe) const;
    SessionHourTexts _legacy_hours() const;

    const Settings& _general;
    CandleRepository& _candles;
    const OpenPanels& _panels;
    const CurrentTheme& _theme;
    StatusMessages& _status;
    FileWriter& _writer;
    SessionsSettings _settings;
    QHash<QString, int> _broker_offsets; // by symbol
    QPointer<SessionsSettingsDialog> _dialog;
};

} // namespace morvane
