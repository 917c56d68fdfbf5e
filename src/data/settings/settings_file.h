// The few preferences in `settings.json`, which can be read without opening the database.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"
#include "base/platform/data_folder.h"
#include "base/theming/theme_mode.h"

#include <QString>

namespace morvane {

// Every call goes to the file. One that is missing, or holds no JSON object, reads as the defaults;
// a write keeps the keys that it does not know.
class SettingsFile {
public:
    explicit SettingsFile(QString path = settings_file());

    ThemeMode get_theme_mode() const;
    Result<> set_theme_mode(ThemeMode mode);

    // The newest update that the user has been told of; empty at first.
    QString get_last_notified_update_version() const;
    Result<> set_last_notified_update_version(const QString& version);

private:
    Result<Json> _load() const;
    QString _read_text(const char* key) const;
    Result<> _write_text(const char* key, const QString& text);

    QString _path;
};

} // namespace morvane
