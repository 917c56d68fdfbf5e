#include "app/panel/panel_sessions.h"

#include "app/panel/session_times_source.h"
#include "base/core/json.h"
#include "base/core/json_records.h"
#include "base/core/text.h"
#include "data/settings/sessions_settings.h"

namespace morvane {
namespace {

bool& switch_in(SessionsConfig& config, SessionSwitch which) {
    if (which == SessionSwitch::DaySeparators)
        return config.separators.day;
    if (which == SessionSwitch::WeekSeparators)
        return config.separators.week;
    return which == SessionSwitch::MonthSeparators ? config.separators.month : config.enabled;
}

} // namespace

PanelSessions::PanelSessions(SessionTimesSource& source)
    : _source(source), _config{.sessions_tz = DEFAULT_SESSIONS_ZONE} {
    connect(&source, &SessionTimesSource::session_times_updated, this,
            &PanelSessions::_on_fresh_times);
}

void PanelSessions::set_switch(SessionSwitch which, bool on) {
    SessionsConfig config = _config;
    switch_in(config, which) = on;
    if (which == SessionSwitch::Sessions && on && _automatic)
        config.times = _source.ensure_session_times();
    _adopt(config);
    Q_EMIT switched(which, on);
}

void PanelSessions::apply_sessions_settings(const Json& settings) {
    if (!settings.is_object())
        return;
    _automatic = flag_or_true(settings, "auto");
    _source.set_automatic(_automatic);

    SessionsConfig config = _config;
    config.show_times = flag_or_true(settings, "show_times");
    config.sessions_tz = text_or(first_text(settings, {"base_tz"}), config.sessions_tz);
    config.colors = SessionColors::from_json(field(settings, "colors"));
    if (const Json& times = field(settings, "times"); times.is_object() && !times.empty())
        config.times = SessionTimes::from_json(times);
    _adopt(config);
}

void PanelSessions::set_calendar_zone(const QString& zone_id) {
    SessionsConfig config = _config;
    config.calendar_tz = zone_id;
    _adopt(config);
}

void PanelSessions::_on_fresh_times(const SessionTimes& times) {
    SessionsConfig config = _config;
    config.times = times;
    _adopt(config);
}

void PanelSessions::_adopt(const SessionsConfig& config) {
    if (config == _config)
        return;
    _config = config;
    Q_EMIT config_changed(_config);
}

} // namespace morvane
