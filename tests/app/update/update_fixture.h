// A home, an install folder and the stand-in, for running the updater end to end.
#pragma once

#include "app/update/update_manager.h"
#include "standin/standin.h"
#include "support/sandbox.h"
#include "support/testing.h"

#include <QTemporaryDir>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace morvane {

// Files by their path below a folder; a folder is listed with a trailing "/".
using Tree = std::map<QString, QByteArray>;

void write_tree(const QString& root, const Tree& tree);
Tree read_tree(const QString& root);

struct ZipMember {
    QString name;
    QByteArray content;
    unsigned mode = 0100644; // S_IFREG | rw-r--r--
};
QByteArray make_zip(const std::vector<ZipMember>& members);

class UpdateScene {
public:
    UpdateScene();

    QString root() const { return _root.path(); }
    QString home() const { return root() + "/home"; }
    QString data() const { return home() + "/.morvane"; }
    QString install() const { return root() + "/install"; }
    QString starts_file() const { return root() + "/starts.txt"; }
    standin::StandIn& site() { return _site; }
    // A second site, on an origin of its own; started when first asked for.
    standin::StandIn& elsewhere();
    standin::StandIn* elsewhere_if_started() { return _elsewhere.get(); }
    UpdateManager& manager() { return *_manager; }

    // The outcome of a check and a download: the stage, or the failure's text.
    std::optional<UpdateInfo> check();
    Result<QString> download(const UpdateInfo& info);

    QStringList starts() const;
    QString log_of(const QString& version) const;

private:
    QTemporaryDir _root;
    ScopedEnvironment _home;
    standin::StandIn _site;
    std::unique_ptr<standin::StandIn> _elsewhere;
    std::unique_ptr<UpdateManager> _manager;
};

} // namespace morvane
