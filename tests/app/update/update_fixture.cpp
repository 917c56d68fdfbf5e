#include "update_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <zip.h>

namespace morvane {

void write_tree(const QString& root, const Tree& tree) {
    for (const auto& [path, content] : tree) {
        if (path.endsWith('/')) {
            QDir().mkpath(root + '/' + path);
            continue;
        }
        QDir().mkpath(QFileInfo(root + '/' + path).path());
        QFile file(root + '/' + path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
}

Tree read_tree(const QString& root) {
    Tree tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        if (info.isSymLink()) {
            tree[relative] = "-> " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            tree[relative + '/'] = {};
        } else {
            QFile file(path);
            tree[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : "(unreadable)";
        }
    }
    return tree;
}

QByteArray make_zip(const std::vector<ZipMember>& members) {
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.close();
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(file.fileName()).constData(), ZIP_TRUNCATE, &error);
    for (const ZipMember& member : members) {
        const QByteArray name = member.name.toUtf8();
        zip_int64_t index = -1;
        if (name.endsWith('/')) {
            index = zip_dir_add(archive, name.chopped(1).constData(), ZIP_FL_ENC_UTF_8);
        } else {
            auto* copy =
                static_cast<char*>(malloc(static_cast<std::size_t>(member.content.size()) + 1));
            memcpy(copy, member.content.constData(),
                   static_cast<std::size_t>(member.content.size()));
            zip_source_t* source = zip_source_buffer(
                archive, copy, static_cast<zip_uint64_t>(member.content.size()), 1);
            index = zip_file_add(archive, name.constData(), source,
                                 ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(member.mode) << 16);
    }
    zip_close(archive);
    QFile written(file.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

UpdateScene::UpdateScene() : _home("HOME", (_root.path() + "/home").toUtf8()) {
    QDir().mkpath(data());
    QDir().mkpath(install());
    const QString host = QCoreApplication::applicationDirPath() + "/morvane-update-host";
    QFile::copy(host, install() + "/morvane");
    EXPECT_TRUE(_site.start());
    _manager = std::make_unique<UpdateManager>(_site.base_url() + "/updates/latest.json", data());
    _manager->set_user_token(_site.token());
    _manager->set_target({install(), install() + "/morvane", 0});
}

standin::StandIn& UpdateScene::elsewhere() {
    if (!_elsewhere) {
        _elsewhere = std::make_unique<standin::StandIn>();
        EXPECT_TRUE(_elsewhere->start());
    }
    return *_elsewhere;
}

std::optional<UpdateInfo> UpdateScene::check() {
    QSignalSpy checked(_manager.get(), &UpdateManager::checked);
    QSignalSpy failed(_manager.get(), &UpdateManager::failed);
    _manager->check();
    if (!wait_until([&] { return !checked.isEmpty() || !failed.isEmpty(); }))
        return std::nullopt;
    if (checked.isEmpty())
        return std::nullopt;
    return checked.first().first().value<UpdateInfo>();
}

Result<QString> UpdateScene::download(const UpdateInfo& info) {
    QSignalSpy staged(_manager.get(), &UpdateManager::staged);
    QSignalSpy failed(_manager.get(), &UpdateManager::failed);
    _manager->download_and_stage(info);
    if (!wait_until([&] { return !staged.isEmpty() || !failed.isEmpty(); }))
        return fail("no answer");
    if (!failed.isEmpty())
        return fail(failed.first().first().toString());
    return staged.first().first().toString();
}

QStringList UpdateScene::starts() const {
    QFile file(starts_file());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString UpdateScene::log_of(const QString& version) const {
    QFile file(data() + "/updates/apply_update_" + version + ".log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace morvane
