// The saved desktop token, which is stored only in protected form, and the saved region.
#pragma once

#include "base/core/result.h"

#include <QString>

namespace morvane {

class StateRepository;

struct Credentials {
    QString token;
    QString region;

    bool operator==(const Credentials&) const = default;
};

// Trimmed, and empty when there is none. Fails when the store or the key to its secrets does.
Result<QString> read_desktop_token(StateRepository& state);
// The same, with empty for a failure too.
QString get_desktop_token(StateRepository& state);

// The region's id; empty when none is saved.
QString get_region(StateRepository& state);

Result<> save_credentials(StateRepository& state, const Credentials& credentials);

} // namespace morvane
