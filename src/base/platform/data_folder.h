// The files of the data folder (`data_dir`) that several parts of the program know.
#pragma once

#include "base/core/files.h"
#include "base/core/result.h"

#include <QString>

namespace morvane {

// These only name paths; none of them touches the disk.
QString data_path(const QString& relative_path);
QString db_file();
QString settings_file();
QString installed_version_file();

// Creates the folder if need be and closes it to other users: it holds accounts and their secrets.
Result<> ensure_data_dir(const QString& folder = data_dir());

} // namespace morvane
