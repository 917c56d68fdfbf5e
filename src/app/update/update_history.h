// The release history that the update dialog's details show.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"

#include <QString>
#include <QUrl>
#include <stop_token>

namespace morvane {

// The entries newest first, one block each, or "No updates".
QString update_history_text(const Json& document);

// The token goes along only to the manifest's own site.
Result<QString> fetch_update_history(const QUrl& history_url, const QUrl& manifest_url,
                                     const QString& token, const std::stop_token& stop = {});

} // namespace morvane
