/*
 * Compares the recorded version with the one built into the program, and rewrites the record when
 * they differ.
 */
#include "base/platform/installed_version.h"

#include "base/core/files.h"
#include "base/core/trace.h"
#include "base/platform/app_info.h"

namespace morvane {

QString get_current_version(const QString& file) {
    // A file that cannot be read counts as empty, so a missing one gets written too.
    const QString recorded = QString::fromUtf8(read_file(file).value_or(QByteArray())).trimmed();
    if (recorded != APP_VERSION)
        succeeded_or_traced("record the installed version",
                            set_installed_version(APP_VERSION, file));
    // Neither the file's content nor a failed write changes the answer.
    return APP_VERSION;
}

Result<> set_installed_version(const QString& version, const QString& file) {
    const QString trimmed = version.trimmed();
    if (trimmed.isEmpty())
        return {};
    return write_file(file, trimmed.toUtf8());
}

} // namespace morvane
