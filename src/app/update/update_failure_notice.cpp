#include "app/update/update_failure_notice.h"

#include "base/core/utf8.h"

#include <QFile>

namespace morvane {

std::optional<QString> take_update_failure_notice(const QString& data_folder) {
    QFile marker(data_folder + "/updates/last_update_failed.txt");
    if (!marker.exists())
        return std::nullopt;
    QString log;
    if (marker.open(QIODevice::ReadOnly))
        log = utf8_dropping_invalid(marker.read(64 * 1024)).trimmed();
    marker.close();
    marker.remove();
    QString text = "Update failed to apply (most likely permissions).\n";
    if (!log.isEmpty())
        text += "Log: " + log + '\n';
    return text + "Tip: If the app is installed under Program Files, run as Administrator or "
                  "reinstall to a per-user folder.";
}

} // namespace morvane
