// Tells the user when a setting could not be stored, lest they take it for saved.
#pragma once

#include "base/core/result.h"
#include "base/core/status_messages.h"
#include "base/core/trace.h"

namespace morvane {

inline void report_settings_save(StatusMessages& status, const Result<>& saved) {
    if (!succeeded_or_traced("save settings", saved))
        status.show_error("Failed to save settings.");
}

} // namespace morvane
