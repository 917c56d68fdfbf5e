#include "base/core/files.h"

#include "base/core/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace morvane {

QString data_dir() {
    return QDir::home().filePath(".morvane");
}

Result<QByteArray> read_file(const QString& path, qint64 max_size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(format_text("Cannot read {}: {}", path, file.errorString()));
    if (file.size() > max_size)
        return fail(format_text("Cannot read {}: the file is too large", path));
    QByteArray content = file.readAll();
    if (file.error() != QFile::NoError)
        return fail(format_text("Cannot read {}: {}", path, file.errorString()));
    return content;
}

Result<> write_file(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Flushed first: commit overlooks the bytes that its own flush fails to write, and would put a
    // cut file in place of the old one.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.flush() || !file.commit())
        return fail(format_text("Cannot write {}: {}", path, file.errorString()));
    return {};
}

Result<> write_file_unsynced(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path + ".tmp");
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.flush()) {
        const QString reason = file.errorString();
        // By name: QFile::remove keeps a file whose last bytes it cannot flush.
        file.close();
        QFile::remove(file.fileName());
        return fail(format_text("Cannot write {}: {}", path, reason));
    }
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        file.remove();
        return fail("Cannot replace " + path);
    }
    return {};
}

} // namespace morvane
