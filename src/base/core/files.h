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

// As write_file, but does not wait for the disk, which under load takes a tenth of a second and
// more. A crash of the program still leaves the old content or the new; a power cut may leave the
// file cut, so it is only for a file whose reader takes a cut one for a missing one, and that is
// written or fetched again.
Result<> write_file_unsynced(const QString& path, const QByteArray& content);

} // namespace morvane
