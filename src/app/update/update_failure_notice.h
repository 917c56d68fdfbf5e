// The notice, at the next start, of a swap that failed.
#pragma once

#include <QString>
#include <optional>

namespace morvane {

// Takes the marker that a failed swap leaves, so that the notice shows once.
std::optional<QString> take_update_failure_notice(const QString& data_folder);

} // namespace morvane
