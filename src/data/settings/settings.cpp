#include "data/settings/settings.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/storage/state_repository.h"

#include <QUuid>
#include <cmath>
#include <utility>

namespace morvane {
namespace {

constexpr const char* CLIENT_ID_KEY = "broker_gateway.client_instance_id";
constexpr const char* SESSION_PAYLOAD_KEY = "sessions_payload_cache";
constexpr int MAX_CLIENT_ID_LENGTH = 120;
constexpr int MAX_ZONE_ID_LENGTH = 64;

QString folded_zone_id(const QString& text) {
    const QString name = trimmed_lower(text);
    if (name.isEmpty())
        return setting::TIME_ZONE.default_value;
    if (name == "system" || name == "local" || name == "default")
        return "system";
    if (name == "utc" || name == "gmt")
        return "utc";
    return text.trimmed();
}

int kept_whole(const setting::Whole& setting, int value) {
    return setting.clamped(value);
}

double kept_decimal(const setting::Decimal& setting, double value) {
    return std::isnan(value) ? setting.default_value : setting.clamped(value);
}

QString kept_zone(const QString& zone_id) {
    return first_code_points(folded_zone_id(zone_id), MAX_ZONE_ID_LENGTH);
}

} // namespace

Settings::Settings(StateRepository& state, RuntimeProfile profile)
    : _state(state), _profile(std::move(profile)) {}

int Settings::get(const setting::Whole& setting) const {
    const std::optional<double> stored = parse_number(_text(setting.key));
    return stored ? setting.clamped(saturate_to_int(truncate_to_int(*stored)))
                  : setting.default_value;
}

double Settings::get(const setting::Decimal& setting) const {
    return setting.clamped(parse_number(_text(setting.key)).value_or(setting.default_value));
}

Result<int> Settings::set(const setting::Whole& setting, int value) {
    const int kept = kept_whole(setting, value);
    return _store(setting.key, QString::number(kept), kept);
}

Result<double> Settings::set(const setting::Decimal& setting, double value) {
    const double kept = kept_decimal(setting, value);
    return _store(setting.key, shortest_text(kept), kept);
}

void Settings::Changes::set(const setting::Whole& setting, int value) {
    _texts.emplace_back(setting.key, QString::number(kept_whole(setting, value)));
}

void Settings::Changes::set(const setting::Decimal& setting, double value) {
    _texts.emplace_back(setting.key, shortest_text(kept_decimal(setting, value)));
}

void Settings::Changes::set_magnet_mode(MagnetMode mode) {
    _texts.emplace_back(setting::MAGNET_MODE.key, magnet_mode_name(mode));
}

void Settings::Changes::set_time_zone(const QString& zone_id) {
    _texts.emplace_back(setting::TIME_ZONE.key, kept_zone(zone_id));
}

void Settings::queue(const Changes& changes, std::function<void(const Result<>&)> saved) {
    _state.queue_states(changes._texts, std::move(saved));
}

int Settings::get_chart_load_candles() const {
    const int wished = get(setting::CHART_LOAD_CANDLES);
    return _profile.chart_load_candles > 0 ? std::min(wished, _profile.chart_load_candles) : wished;
}

MagnetMode Settings::get_magnet_mode() const {
    return normalize_magnet_mode(
        text_or(_text(setting::MAGNET_MODE.key), setting::MAGNET_MODE.default_value));
}

Result<MagnetMode> Settings::set_magnet_mode(MagnetMode mode) {
    return _store(setting::MAGNET_MODE.key, magnet_mode_name(mode), mode);
}

QString Settings::get_relay_probe_password() const {
    return text_or(_text(setting::RELAY_PROBE_PASSWORD.key),
                   setting::RELAY_PROBE_PASSWORD.default_value);
}

QString Settings::get_time_zone() const {
    // The revision is taken first: a write that comes while reading is read at the next call.
    // It moves also when a write fails, or a queued one, which reads answered until then.
    const std::uint64_t revision = _state.revision(setting::TIME_ZONE.key);
    if (_time_zone && _time_zone_revision == revision)
        return *_time_zone;
    const Result<QString> stored = _state.get_state(setting::TIME_ZONE.key);
    if (!succeeded_or_traced("read the time zone", stored)) {
        _time_zone.reset();
        return setting::TIME_ZONE.default_value;
    }
    _time_zone = folded_zone_id(*stored);
    _time_zone_revision = revision;
    return *_time_zone;
}

Result<QString> Settings::set_time_zone(const QString& zone_id) {
    const QString kept = kept_zone(zone_id);
    return _store(setting::TIME_ZONE.key, kept, kept);
}

QString Settings::get_broker_gateway_client_instance_id() {
    const Result<QString> stored = _state.get_state(CLIENT_ID_KEY);
    if (stored && !stored->trimmed().isEmpty())
        return first_code_points(stored->trimmed(), MAX_CLIENT_ID_LENGTH);

    // The gateway expects this prefix on every system.
    const QString id = "win-" + QUuid::createUuid().toString(QUuid::Id128);
    // After a failed read the real id may still be there, and must not be written over.
    if (succeeded_or_traced("read the client id", stored))
        succeeded_or_traced("save the client id", _state.set_state(CLIENT_ID_KEY, id));
    return id;
}

std::optional<Json> Settings::get_cached_session_payload() const {
    Result<Json> payload = parse_json_text(_text(SESSION_PAYLOAD_KEY));
    if (!payload || !payload->is_object())
        return std::nullopt;
    return std::move(*payload);
}

QString Settings::_text(const char* key) const {
    const Result<QString> stored = _state.get_state(key);
    return succeeded_or_traced(QString("read ") + key, stored) ? *stored : QString();
}

template <class T>
Result<T> Settings::_store(const char* key, const QString& text, T value) {
    if (const Result<> written = _state.set_state(key, text); !written)
        return fail(written.error());
    return value;
}

} // namespace morvane
