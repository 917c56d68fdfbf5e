#include "data/settings/sessions_settings.h"

#include "base/core/json.h"
#include "base/core/json_records.h"
#include "base/core/text.h"
#include "base/platform/data_folder.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr int FILE_INDENT = 2;

Json color_to_json(const SessionColorSetting& setting) {
    Json entry = Json::object();
    if (!setting.color.isEmpty())
        entry["color"] = setting.color;
    if (setting.opacity)
        entry["opacity"] = *setting.opacity;
    return entry;
}

} // namespace

SessionsSettings SessionsSettings::from_json(const Json& record) {
    SessionsSettings settings;
    settings.automatic = flag_or_true(record, "auto");
    settings.show_times = flag_or_true(record, "show_times");
    settings.base_tz = text_or(first_text(record, {"base_tz"}), DEFAULT_SESSIONS_ZONE);
    settings.times = session_hour_texts(field(record, "times"));
    if (const Json& colors = field(record, "colors"); colors.is_object()) {
        for (const auto& entry : colors.items()) {
            settings.colors[QString::fromStdString(entry.key())] = {
                first_text(entry.value(), {"color"}), as_number(field(entry.value(), "opacity"))};
        }
    }
    return settings;
}

Json SessionsSettings::to_json() const {
    Json record{{"auto", automatic},
                {"show_times", show_times},
                {"base_tz", base_tz},
                {"times", Json::object()},
                {"colors", Json::object()}};
    for (const auto& [key, hour] : times.asKeyValueRange())
        record["times"][key.toStdString()] = hour;
    for (const auto& [element, color] : colors.asKeyValueRange())
        record["colors"][element.toStdString()] = color_to_json(color);
    return record;
}

SessionHourTexts session_hour_texts(const Json& times) {
    SessionHourTexts texts;
    if (times.is_object()) {
        for (const auto& entry : times.items())
            texts[QString::fromStdString(entry.key())] = as_text(entry.value());
    }
    return texts;
}

bool has_any_hour(const SessionHourTexts& times) {
    return std::ranges::any_of(times,
                               [](const QString& hour) { return !hour.trimmed().isEmpty(); });
}

QString sessions_settings_file() {
    return data_path("sessions_settings.json");
}

SessionsSettings load_sessions_settings() {
    const QByteArray content = read_file(sessions_settings_file()).value_or(QByteArray());
    return SessionsSettings::from_json(parse_json(content).value_or(Json()));
}

QByteArray sessions_settings_content(const SessionsSettings& settings) {
    return json_bytes(settings.to_json(), FILE_INDENT);
}

Result<> save_sessions_settings(const SessionsSettings& settings) {
    return write_file(sessions_settings_file(), sessions_settings_content(settings));
}

} // namespace morvane
