// Keeps `installed_version.txt`, by which the updater tells what is installed.
#pragma once

#include "base/core/result.h"
#include "base/platform/data_folder.h"

#include <QString>

namespace morvane {

// The version of the running program. Corrects the file, where it can, when that says otherwise.
QString get_current_version(const QString& file = installed_version_file());

// An empty version is ignored.
Result<> set_installed_version(const QString& version,
                               const QString& file = installed_version_file());

} // namespace morvane
