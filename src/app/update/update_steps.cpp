#include "app/update/update_steps.h"

#include "app/update/package_stage.h"
#include "base/core/text.h"
#include "base/net/http_client.h"
#include "base/net/url.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace morvane {
namespace {

constexpr qint64 MANIFEST_LIMIT = 4 * 1024 * 1024;
constexpr qint64 WRITE_CHUNK = 256 * 1024;

HttpHeaders updater_headers(const QString& token) {
    HttpHeaders headers{{"User-Agent", "Morvane-Zell-Updater"}};
    if (!token.isEmpty())
        headers.append({"X-User-Token", token.toUtf8()});
    return headers;
}

QString failure_text(const HttpResult& result) {
    if (!result)
        return result.error().message;
    return format_text("HTTP {} {}", result->status, result->reason_phrase).trimmed();
}

Result<> refuse_untrusted(const QUrl& manifest_url) {
    if (!is_trusted_manifest_url(manifest_url))
        return fail("Update manifest is not served over HTTPS");
    return {};
}

// Writes the body in chunks of 256 KiB as it arrives, and tells how far it has got.
class PackageWriter {
public:
    PackageWriter(const QString& path, const UpdateReport& report) : _file(path), _report(report) {}

    Result<> open() {
        if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(format_text("Cannot write {}: {}", _file.fileName(), _file.errorString()));
        return {};
    }

    bool take(const QByteArray& piece, qint64 total) {
        _total = total;
        _pending += piece;
        while (_pending.size() >= WRITE_CHUNK) {
            if (!_write(_pending.first(WRITE_CHUNK)))
                return false;
            _pending.remove(0, WRITE_CHUNK);
        }
        return true;
    }

    Result<> finish() {
        if (!_failure.isEmpty())
            return fail(_failure);
        if (!_pending.isEmpty() && !_write(_pending))
            return fail(_failure);
        _pending.clear();
        if (!_file.flush())
            return fail(format_text("Cannot write {}: {}", _file.fileName(), _file.errorString()));
        _file.close();
        return {};
    }

    const QString& failure() const { return _failure; }

private:
    bool _write(QByteArrayView chunk) {
        if (_file.write(chunk.data(), chunk.size()) != chunk.size()) {
            _failure = format_text("Cannot write {}: {}", _file.fileName(), _file.errorString());
            return false;
        }
        _written += chunk.size();
        if (_report.progress)
            _report.progress(_written, _total);
        return true;
    }

    QFile _file;
    const UpdateReport& _report;
    QByteArray _pending;
    qint64 _written = 0;
    qint64 _total = 0;
    QString _failure;
};

Result<> stage_executable(const QString& package, const QString& stage) {
    const QString target = stage + "/update.exe";
    if (QFile::copy(package, target)) {
        QFile copy(target);
        const QFileInfo source(package);
        if (copy.open(QIODevice::ReadWrite)) {
            copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
            copy.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
        }
        return {};
    }
    QFile moved(package);
    if (!moved.rename(target))
        return fail(moved.errorString());
    return {};
}

} // namespace

QString updates_folder(const QString& data_folder) {
    return data_folder + "/updates";
}

QString package_path(const QString& data_folder, const UpdateInfo& info) {
    const QString ending = package_kind(info) == "exe" ? ".exe" : ".zip";
    return updates_folder(data_folder) + "/package-" + info.latest_version + ending;
}

QString stage_path(const QString& data_folder, const QString& version) {
    return updates_folder(data_folder) + "/stage/" + version;
}

Result<UpdateInfo> check_for_update(const UpdateRequest& request, const UpdateReport& report) {
    report.status("Checking for updates...");
    if (auto trusted = refuse_untrusted(request.manifest_url); !trusted)
        return fail(trusted.error());
    const HttpResult answer = http_call({.url = request.manifest_url,
                                         .headers = updater_headers(request.token),
                                         .timeout = request.manifest_timeout,
                                         .max_body_bytes = MANIFEST_LIMIT},
                                        request.stop);
    if (!answer || !answer->is_success())
        return fail(failure_text(answer));
    return read_update_manifest(answer->body, request.manifest_url, request.current_version);
}

Result<QString> download_and_stage_package(const UpdateRequest& request, const UpdateInfo& info,
                                           const UpdateReport& report) {
    if (info.package_url.isEmpty())
        return fail("No package URL");
    const QString kind = package_kind(info);
    if (info.sha256.trimmed().isEmpty())
        return fail(NO_DIGEST_TEXT);
    if (!is_plain_version_name(info.latest_version))
        return fail("Invalid update version");
    if (auto trusted = refuse_untrusted(request.manifest_url); !trusted)
        return fail(trusted.error());
    const QUrl package_url(info.package_url);
    if (!is_http_url(package_url))
        return fail("No package URL");

    report.status("Downloading update...");
    const QString folder = updates_folder(request.data_folder);
    if (!QDir().mkpath(folder))
        return fail(format_text("Cannot create the folder {}", folder));
    const QString package = package_path(request.data_folder, info);
    PackageWriter writer(package, report);
    if (auto opened = writer.open(); !opened)
        return fail(opened.error());

    // The token identifies the user to the site that serves the manifest, and to no one else.
    const bool same_site = same_origin(package_url, request.manifest_url);
    const HttpResult answer =
        http_call({.url = package_url,
                   .headers = updater_headers(same_site ? request.token : QString()),
                   .timeout = request.package_timeout,
                   .timeout_restarts_on_data = true,
                   .max_body_bytes = std::numeric_limits<qint64>::max(),
                   .body_sink = [&writer](const QByteArray& piece,
                                          qint64 total) { return writer.take(piece, total); }},
                  request.stop);
    if (!writer.failure().isEmpty())
        return fail(writer.failure());
    if (!answer || !answer->is_success())
        return fail(failure_text(answer));
    if (auto written = writer.finish(); !written)
        return fail(written.error());

    report.status("Verifying package...");
    const auto digest = sha256_of_file(package);
    if (!digest)
        return fail(digest.error());
    if (digest->compare(info.sha256.trimmed(), Qt::CaseInsensitive) != 0)
        return fail("SHA256 mismatch");

    const QString stage = stage_path(request.data_folder, info.latest_version);
    remove_tree(stage);
    if (!QDir().mkpath(stage))
        return fail(format_text("Cannot create the folder {}", stage));
    if (kind == "zip") {
        report.status("Extracting...");
        if (auto extracted = extract_zip(package, stage); !extracted) {
            remove_tree(stage); // Half a stage must never be applied.
            return fail(extracted.error());
        }
    } else {
        report.status("Staging...");
        if (auto copied = stage_executable(package, stage); !copied) {
            remove_tree(stage);
            return fail(copied.error());
        }
    }
    return stage;
}

} // namespace morvane
