#include "base/platform/assets.h"

#include "base/core/files.h"
#include "base/platform/data_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace morvane {
namespace {

bool copy_if_different(const QString& source, const QString& target) {
    const Result<QByteArray> packaged = read_file(source);
    if (!packaged)
        return false;
    const Result<QByteArray> copy = read_file(target);
    if (copy && *copy == *packaged)
        return false;
    // Not waiting for the disk, which the first start would do for every file: a copy that a
    // power cut tears differs from the packaged file, and the next start copies it again.
    return write_file_unsynced(target, *packaged).has_value();
}

} // namespace

AssetFolders asset_folders() {
    // QCoreApplication knows the executable too, but the assets are copied before it exists.
    static const QString packaged =
        QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).dir().filePath("assets");
    return {.data = data_dir(), .packaged = packaged};
}

QStringList ensure_runtime_assets(const QStringList& subfolders, const AssetFolders& folders) {
    const QDir packaged(folders.packaged);
    QStringList copied;
    for (const QString& subfolder : subfolders) {
        QDirIterator files(packaged.filePath(subfolder), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString source = files.next();
            const QString target = folders.data + '/' + packaged.relativeFilePath(source);
            if (copy_if_different(source, target))
                copied.append(target);
        }
    }
    return copied;
}

std::optional<QString> resolve_icon_asset(const QStringList& names, const AssetFolders& folders) {
    for (const QString& folder : {folders.data, folders.packaged}) {
        for (const QString& name : names) {
            const QFileInfo file(folder + "/icons/" + name);
            if (file.isFile() && file.size() > 0)
                return file.filePath();
        }
    }
    return std::nullopt;
}

} // namespace morvane
