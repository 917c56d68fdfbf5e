// The site's updates: the manifest, the package that it names and the history of releases.
#pragma once

#include "base/core/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace morvane::standin {

class Server;

struct PublishedUpdate {
    QString version;
    QByteArray package;
    QString kind;
    QString notes;
    // Leaves Content-Length out of the package's answer.
    bool announce_length = true;
    // In place of the package's true digest; empty to name none.
    std::optional<QString> sha256;
    // In place of the stand-in's own address of the package.
    std::optional<QString> url;
};

// Announces the running version, and so no update, until a test or an option publishes one.
class UpdateSite {
public:
    explicit UpdateSite(Server& server);

    void publish(PublishedUpdate update);
    // Serves this body as the manifest, whatever was published.
    void set_manifest(QByteArray body);
    void set_history(Json history) { _history = std::move(history); }

    static constexpr char PACKAGE_PATH[] = "/updates/package.bin";

private:
    QByteArray _manifest() const;

    std::optional<PublishedUpdate> _update;
    std::optional<QByteArray> _manifest_body;
    Json _history = Json::object({{"items", Json::array()}});
};

// The bytes of a ZIP that holds the folder's files below their relative paths.
QByteArray zip_of_folder(const QString& folder);

} // namespace morvane::standin
