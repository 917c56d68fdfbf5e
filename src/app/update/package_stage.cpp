#include "app/update/package_stage.h"

#include "base/core/text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace morvane {
namespace {

constexpr qint64 HASH_PIECE = 1024 * 1024;
constexpr std::size_t COPY_PIECE = 256 * 1024;
constexpr mode_t PERMISSION_BITS = 0777;

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
    void operator()(zip_file_t* member) const { zip_fclose(member); }
};

// The member's path below the stage, or empty when nothing of it is left.
QString contained_path(const QString& name) {
    QStringList kept;
    const QStringList steps = QString(name).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString& step = steps[i];
        if (step == "." || step == ".." || (i == 0 && step.size() == 2 && step[1] == ':'))
            continue;
        kept.append(step);
    }
    return kept.join('/');
}

struct MemberKind {
    bool folder = false;
    mode_t permissions = 0;
};

MemberKind kind_of(zip_t* archive, zip_uint64_t index, const QString& name) {
    MemberKind kind{.folder = name.endsWith('/') || name.endsWith('\\')};
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        const auto mode = static_cast<mode_t>(attributes >> 16);
        kind.folder = kind.folder || S_ISDIR(mode);
        // A link is written as the file that holds its target.
        kind.permissions = S_ISLNK(mode) ? 0644 : mode & PERMISSION_BITS;
    }
    if (kind.permissions == 0)
        kind.permissions = kind.folder ? 0755 : 0644;
    // The owner must be able to replace what was extracted.
    kind.permissions |= kind.folder ? S_IRWXU : S_IRUSR | S_IWUSR;
    return kind;
}

Result<> make_folder(const QString& path) {
    if (!QDir().mkpath(path))
        return fail(format_text("Cannot create the folder {}", path));
    return {};
}

Result<> write_member(zip_t* archive, zip_uint64_t index, const QString& path, mode_t permissions) {
    const std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(archive, index, 0));
    if (!member)
        return fail(format_text("Cannot read {} in the package: {}", path,
                                QString::fromUtf8(zip_strerror(archive))));
    const int out = ::open(QFile::encodeName(path).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return fail(
            format_text("Cannot write {}: {}", path, QString::fromUtf8(std::strerror(errno))));
    const auto close_out = qScopeGuard([out] { ::close(out); });

    std::unique_ptr<char[]> buffer(new char[COPY_PIECE]);
    for (;;) {
        const zip_int64_t read = zip_fread(member.get(), buffer.get(), COPY_PIECE);
        if (read < 0)
            return fail(format_text("Cannot extract {}: {}", path,
                                    QString::fromUtf8(zip_file_strerror(member.get()))));
        if (read == 0)
            break;
        for (zip_int64_t written = 0; written < read;) {
            const ssize_t n =
                ::write(out, buffer.get() + written, static_cast<std::size_t>(read - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(format_text("Cannot write {}: {}", path,
                                        QString::fromUtf8(std::strerror(errno))));
            written += n;
        }
    }
    if (::fchmod(out, permissions) != 0)
        return fail(
            format_text("Cannot write {}: {}", path, QString::fromUtf8(std::strerror(errno))));
    return {};
}

} // namespace

Result<QString> sha256_of_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(format_text("Cannot read {}: {}", path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray piece = file.read(HASH_PIECE);
        if (piece.isEmpty() && file.error() != QFile::NoError)
            return fail(format_text("Cannot read {}: {}", path, file.errorString()));
        hash.addData(piece);
    }
    return QString::fromLatin1(hash.result().toHex());
}

Result<> extract_zip(const QString& package, const QString& stage) {
    int error_code = 0;
    const std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error_code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return fail("Cannot open the update package: " + text);
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw_name)
            return fail("Cannot read the update package: " +
                        QString::fromUtf8(zip_strerror(archive.get())));
        const QString name = QString::fromUtf8(raw_name);
        const QString relative = contained_path(name);
        if (relative.isEmpty())
            continue;
        const MemberKind kind = kind_of(archive.get(), index, name);
        const QString path = stage + '/' + relative;
        if (kind.folder) {
            if (auto made = make_folder(path); !made)
                return made;
            ::chmod(QFile::encodeName(path).constData(), kind.permissions);
            continue;
        }
        if (auto made = make_folder(QFileInfo(path).path()); !made)
            return made;
        if (auto written = write_member(archive.get(), index, path, kind.permissions); !written)
            return written;
    }
    return {};
}

void remove_tree(const QString& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()),
                                ignored);
}

} // namespace morvane
