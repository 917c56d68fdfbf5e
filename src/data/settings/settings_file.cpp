#include "data/settings/settings_file.h"

#include "base/core/files.h"
#include "base/core/json.h"
#include "base/core/json_records.h"

#include <QFile>
#include <utility>

namespace morvane {
namespace {

constexpr const char* THEME_KEY = "theme";
constexpr const char* NOTIFIED_VERSION_KEY = "last_notified_update_version";
constexpr int INDENT = 2;

} // namespace

SettingsFile::SettingsFile(QString path) : _path(std::move(path)) {}

ThemeMode SettingsFile::get_theme_mode() const {
    return theme_mode_from_text(_read_text(THEME_KEY));
}

Result<> SettingsFile::set_theme_mode(ThemeMode mode) {
    return _write_text(THEME_KEY, theme_mode_name(mode));
}

QString SettingsFile::get_last_notified_update_version() const {
    return _read_text(NOTIFIED_VERSION_KEY);
}

Result<> SettingsFile::set_last_notified_update_version(const QString& version) {
    return _write_text(NOTIFIED_VERSION_KEY, version.trimmed());
}

// Fails only for a file that is there but cannot be read, whose keys a write would lose.
Result<Json> SettingsFile::_load() const {
    if (!QFile::exists(_path))
        return Json::object();
    const Result<QByteArray> content = read_file(_path);
    if (!content)
        return fail(content.error());
    Result<Json> parsed = parse_json(*content);
    return object_or_empty(parsed.value_or(Json()));
}

QString SettingsFile::_read_text(const char* key) const {
    const Result<Json> values = _load();
    return values ? first_text(*values, {key}) : QString();
}

Result<> SettingsFile::_write_text(const char* key, const QString& text) {
    Result<Json> values = _load();
    if (!values)
        return fail(values.error());
    (*values)[key] = text;
    return write_file(_path, json_bytes(*values, INDENT));
}

} // namespace morvane
