// A list of symbols as it is stored: a JSON array in upper case, each once, in the order first
// seen.
#pragma once

#include "base/core/json_fwd.h"

#include <QStringList>

namespace morvane {

// Empty for anything but an array.
QStringList symbols_from_json(const Json& array);
Json symbols_to_json(const QStringList& symbols);

} // namespace morvane
