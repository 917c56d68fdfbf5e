// The data folder, and reading and writing whole files.
#pragma once

#include "base/core/result.h"

#include <QByteArray>
#include <QString>

namespace morvane {

// `~/.morvane`, which holds everything that the program keeps.
QString data_dir();

// Fails for a file larger than `max_size` without reading it.
Result<QByteArray> read_file(const QString& path, qint64 max_size = 64 * 1024 * 1024);

// Writes beside the file and renames, so that a crash leaves the old content or the new. Creates
// missing folders.
Result<> write_file(const QString& path, const QByteArray& content);

} // namespace morvane
