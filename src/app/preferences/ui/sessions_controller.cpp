/*
 * Brings edits from the dialog, session times reported for a panel, and offsets found in bars to
 * the charts. The first two end in `_on_sessions_settings_changed`, which replaces `_settings`,
 * hands them to the writer and applies them to all open panels. The third changes only
 * `_broker_offsets` and the calendar of the panel that got the bars.
 */
#include "app/preferences/ui/sessions_controller.h"

#include "app/panel/panel_sessions.h"
#include "app/panel/session_times.h"
#include "app/panel/ui/chart_panel.h"
#include "app/preferences/save_report.h"
#include "app/preferences/ui/settings/sessions_settings_dialog.h"
#include "app/workspace/ui/open_panels.h"
#include "base/core/file_writer.h"
#include "base/core/json.h"
#include "base/platform/time_zones.h"
#include "base/theming/current_theme.h"
#include "data/market/utc_offset.h"
#include "data/settings/settings.h"
#include "data/storage/candle_repository.h"

namespace morvane {
namespace {

SessionHourTexts texts_of(const SessionTimes& times) {
    return session_hour_texts(session_times_to_json(times));
}

} // namespace

SessionsController::SessionsController(const Settings& settings, CandleRepository& candles,
                                       const OpenPanels& panels, const CurrentTheme& theme,
                                       StatusMessages& status, FileWriter& writer)
    : _general(settings),
      _candles(candles),
      _panels(panels),
      _theme(theme),
      _status(status),
      _writer(writer),
      _settings(load_sessions_settings()) {}

void SessionsController::apply_to_panel(ChartPanel& panel) const {
    panel.sessions().apply_sessions_settings(_settings.to_json());
    refresh_panel_session_time_context(panel);
}

// An offset of 7200 seconds gives a fixed zone, while 0, which also stands for an unknown offset,
// gives UTC.
void SessionsController::refresh_panel_session_time_context(ChartPanel& panel) const {
    const int offset = _symbol_broker_offset_sec(panel.symbol(), panel.timeframe());
    panel.sessions().set_calendar_zone(offset == 0 ? "UTC" : fixed_offset_zone_id(offset));
}

void SessionsController::adopt_broker_offset(ChartPanel& panel, const Bars& bars) {
    // The newest entry, the last bar, decides. Without bars, or without an offset in that bar,
    // what was learnt earlier for the symbol stays. Other panels with the symbol see a new offset
    // only at their own next refresh.
    if (const auto offset = bars.empty() ? std::nullopt : utc_offset_of(bars.back()))
        _broker_offsets.insert(panel.symbol(), *offset);
    refresh_panel_session_time_context(panel);
}

void SessionsController::open_sessions_settings(QWidget& window) {
    if (!_dialog) {
        _dialog = new SessionsSettingsDialog(_theme.mode(), _settings, _legacy_hours(), &window);
        _dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Deletion on close happens later, from the event loop. Clearing the pointer at once lets
        // a quick reopening make a new dialog instead of raising the dying one.
        connect(_dialog, &QDialog::finished, this, [this] { _dialog = nullptr; });
        connect(_dialog, &SessionsSettingsDialog::changed, this,
                &SessionsController::_on_sessions_settings_changed);
        connect(&_theme, &CurrentTheme::changed, _dialog, &SessionsSettingsDialog::apply_theme);
    }
    _dialog->showNormal();
    _dialog->raise();
    _dialog->activateWindow();
}

void SessionsController::on_panel_session_times_updated(const SessionTimes& times) {
    // Times that are all missing are dropped, so they cannot wipe the hours already held.
    if (!_settings.automatic || !has_any_time(times))
        return;
    SessionsSettings settings = _settings;
    settings.times = texts_of(times);
    _on_sessions_settings_changed(settings);
    // This change did not start in the dialog, so an open one has to be told of the new hours.
    if (_dialog)
        _dialog->apply_external_times(settings.times);
}

void SessionsController::_on_sessions_settings_changed(const SessionsSettings& settings) {
    // Must come first: both the save and `apply_to_panel` read `_settings`.
    _settings = settings;
    // A colour picked or an hour typed is saved at once; the dialog does not wait for the disk.
    _writer.write(sessions_settings_file(), sessions_settings_content(_settings), this,
                  [this](const Result<>& saved) { report_settings_save(_status, saved); });
    for (ChartPanel* panel : _panels.all())
        apply_to_panel(*panel);
}

int SessionsController::_symbol_broker_offset_sec(const QString& symbol,
                                                  const QString& timeframe) const {
    if (_broker_offsets.contains(symbol))
        return _broker_offsets.value(symbol);
    // A stored 0 counts as unknown here and leads on to the M1 table, then to 0. An offset learnt
    // from bars is final, even when it is 0.
    const int offset = _candles.get_utc_offset({full_symbol(symbol), timeframe}).value_or(0);
    return offset != 0 ? offset : _candles.get_utc_offset({full_symbol(symbol), "M1"}).value_or(0);
}

SessionHourTexts SessionsController::_legacy_hours() const {
    const Json payload = _general.get_cached_session_payload().value_or(Json());
    const Json& nested = field(payload, "session_setting");
    // The hours may lie in a nested object or directly in the payload; an empty nested object
    // counts as absent.
    const bool has_nested = nested.is_object() && !nested.empty();
    return texts_of(session_times_from_json(has_nested ? nested : payload));
}

} // namespace morvane
