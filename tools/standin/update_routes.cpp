/*
 * Serves an update manifest, a release history and a package over public routes, and packs a
 * folder into ZIP bytes held in memory. The manifest is worked out on each request from the
 * published update, unless a fixed body has been set to replace it. The package route looks only
 * at the published update, so a replaced manifest does not change which bytes are downloaded.
 */
#include "standin/update_routes.h"

#include "base/platform/app_info.h"
#include "standin/server.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryFile>
#include <sys/stat.h>
#include <zip.h>

namespace morvane::standin {

// The handlers capture `this`, so the object must stay at its address for as long as the server
// may call them.
UpdateSite::UpdateSite(Server& server) {
    server.route("GET", "/updates/latest.json", Access::Public, [this](const Request&) {
        return Response{.headers = {{"Content-Type", "application/json"}}, .body = _manifest()};
    });
    server.route("GET", "/updates/history.json", Access::Public,
                 [this](const Request&) { return json_response(_history); });
    server.route("GET", PACKAGE_PATH, Access::Public, [this](const Request&) {
        if (!_update)
            return error_response(404, "NOT_FOUND", "Nothing is published.");
        return Response{.headers = {{"Content-Type", "application/octet-stream"}},
                        .body = _update->package,
                        .announce_length = _update->announce_length};
    });
}

void UpdateSite::publish(PublishedUpdate update) {
    _update = std::move(update);
    // Drops an earlier fixed manifest, so the last call wins: to pair a package with a custom
    // manifest, call `publish` first and `set_manifest` after it.
    _manifest_body.reset();
}

void UpdateSite::set_manifest(QByteArray body) {
    _manifest_body = std::move(body);
}

QByteArray UpdateSite::_manifest() const {
    if (_manifest_body)
        return *_manifest_body;
    // With nothing published there is no `url` or `sha256`, only the running version. The relative
    // `history.json` resolves beside the manifest, to `/updates/history.json`.
    Json manifest{{"version", APP_VERSION}, {"history_url", "history.json"}};
    if (_update) {
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(_update->package, QCryptographicHash::Sha256).toHex());
        manifest["version"] = _update->version;
        manifest["url"] = _update->url.value_or(QString(PACKAGE_PATH));
        // An override that is set but empty still counts, and gives an empty `sha256` instead of
        // the computed digest.
        manifest["sha256"] = _update->sha256.value_or(digest);
        manifest["kind"] = _update->kind.isEmpty() ? QString("zip") : _update->kind;
        manifest["notes"] = _update->notes;
    }
    return json_bytes(manifest);
}

QByteArray zip_of_folder(const QString& folder) {
    QTemporaryFile file;
    if (!file.open())
        return {};
    // Opening creates the file and fixes its name; closing leaves it on disk until `file` is
    // destroyed, so libzip can work on it by path.
    file.close();
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(file.fileName()).constData(), ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QByteArray name = QDir(folder).relativeFilePath(path).toUtf8();
        // Offset 0 and length -1 take the whole file. Its contents are read in `zip_close`, so the
        // files must stay in place until then.
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        // A successful add hands the source to the archive; after a failed one it is still ours to
        // free. The file is skipped and the rest are still packed.
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        // Unix modes sit in the upper 16 bits of the attributes, so 0100755 (0x81ED) is stored as
        // 0x81ED0000 and an unpacker can restore the executable bit.
        struct stat info{};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(info.st_mode) << 16);
    }
    if (zip_close(archive) != 0) {
        // A failed close leaves the archive open, so it has to be discarded to free it.
        zip_discard(archive);
        return {};
    }
    // Opened anew by name, because libzip may have put a new file in place of the one first
    // created.
    QFile written(file.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

} // namespace morvane::standin
