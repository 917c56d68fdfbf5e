/*
 * Names the known files by joining them to `data_dir`, and prepares the folder itself.
 */
#include "base/platform/data_folder.h"

#include <QDir>
#include <QFile>

namespace morvane {

QString data_path(const QString& relative_path) {
    return data_dir() + '/' + relative_path;
}

QString db_file() {
    return data_path("morvane_cache.sqlite");
}

QString settings_file() {
    return data_path("settings.json");
}

QString installed_version_file() {
    return data_path("installed_version.txt");
}

Result<> ensure_data_dir(const QString& folder) {
    // Succeeds for a folder that already exists, and creates missing parents too.
    if (!QDir().mkpath(folder))
        return fail("Cannot create the data folder " + folder);
    // Runs for an existing folder as well, so wider rights are narrowed to the owner's.
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail("Cannot make the data folder " + folder + " private");
    return {};
}

} // namespace morvane
