// The blocking work of an update check and of a download, as the manager's worker runs it.
#pragma once

#include "app/update/update_info.h"
#include "base/core/time_units.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <stop_token>

namespace morvane {

struct UpdateRequest {
    QUrl manifest_url;
    QString token;
    QString data_folder;
    QString current_version;
    Millis manifest_timeout = 5s;
    Millis package_timeout = 30s;
    // A stop request ends the request under way, and the work fails with the network's text.
    std::stop_token stop;
};

struct UpdateReport {
    std::function<void(const QString&)> status;
    std::function<void(qint64 received, qint64 total)> progress;
};

inline constexpr char NO_DIGEST_TEXT[] = "The update manifest names no SHA-256 digest.";

Result<UpdateInfo> check_for_update(const UpdateRequest& request, const UpdateReport& report);

// The stage folder once the package has been proved and laid out.
Result<QString> download_and_stage_package(const UpdateRequest& request, const UpdateInfo& info,
                                           const UpdateReport& report);

// Where a version's package and stage lie below the data folder.
QString updates_folder(const QString& data_folder);
QString package_path(const QString& data_folder, const UpdateInfo& info);
QString stage_path(const QString& data_folder, const QString& version);

} // namespace morvane
